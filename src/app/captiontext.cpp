// SPDX-License-Identifier: MIT

#include "app/captiontext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace rz {

namespace {
// Runs of words kept at most; a caption's few fixed runs stay well below.
constexpr qsizetype kMaxKeptWords = 64;
// How far a glyph's shading may reach past the box the font gives for it.
constexpr qreal kShadingReach = 1;
// Characters from here on may be written right to left or joined to their neighbours: a line
// with any of them is laid out as a whole.
constexpr char16_t kFirstComplexScript = 0x0590;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The text in pieces that are laid out on their own: each digit, and each run of other
// characters.
template <typename Piece> void forEachPiece(const QString &text, Piece piece)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start + 1;
        if (!isDigit(text.at(start))) {
            while (end < text.size() && !isDigit(text.at(end)))
                ++end;
        }
        piece(text.mid(start, end - start));
        start = end;
    }
}

bool handled(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= kFirstComplexScript || c.isSurrogate())
            return false;
    }
    return true;
}
} // namespace

void CaptionText::setFont(const QFont &font)
{
    m_font = font;
    m_words.clear();
    m_lines = {};
    m_nextLine = 0;
}

const CaptionText::Line &CaptionText::line(const QString &text)
{
    for (const Line &kept : m_lines) {
        // A kept line always has pieces: an empty text is not kept.
        if (!kept.pieces.isEmpty() && kept.text == text)
            return kept;
    }
    Line laid;
    laid.text = text;
    forEachPiece(text, [&](const QString &piece) {
        const Words &pieceLaid = words(piece);
        laid.pieces.append({piece, pieceLaid});
        laid.width += pieceLaid.width;
    });
    if (laid.pieces.isEmpty()) {
        static const Line empty;
        return empty;
    }
    Line &kept = m_lines[static_cast<size_t>(m_nextLine)];
    m_nextLine = (m_nextLine + 1) % kKeptLines;
    kept = std::move(laid);
    return kept;
}

const CaptionText::Words &CaptionText::words(const QString &text)
{
    const auto found = m_words.constFind(text);
    if (found != m_words.cend())
        return *found;
    if (m_words.size() >= kMaxKeptWords)
        m_words.clear();
    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    Words laid;
    if (line.isValid()) {
        laid.runs = line.glyphRuns();
        laid.width = line.horizontalAdvance();
    }
    laid.inkLeft = 0;
    laid.inkRight = laid.width;
    for (const QGlyphRun &run : std::as_const(laid.runs)) {
        const QRectF ink = run.boundingRect();
        if (!ink.isEmpty()) {
            laid.inkLeft = std::min(laid.inkLeft, ink.left());
            laid.inkRight = std::max(laid.inkRight, ink.right());
        }
    }
    laid.inkLeft -= kShadingReach;
    laid.inkRight += kShadingReach;
    return *m_words.insert(text, laid);
}

std::optional<qreal> CaptionText::width(const QString &text)
{
    if (!handled(text))
        return std::nullopt;
    return line(text).width;
}

bool CaptionText::draw(QPainter &painter, const QPointF &topLeft, const QString &text)
{
    if (!handled(text))
        return false;
    // A glyph may reach past its piece's advance (an italic's slant, an overhang): a piece is
    // drawn where its glyphs meet the clip.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    qreal x = 0;
    for (const Piece &piece : line(text).pieces) {
        const Words &laid = piece.laid;
        const qreal left = topLeft.x() + x;
        if (clip.isNull() ||
            (left + laid.inkRight >= clip.left() && left + laid.inkLeft <= clip.right())) {
            for (const QGlyphRun &run : laid.runs)
                painter.drawGlyphRun(topLeft + QPointF(x, 0), run);
        }
        x += laid.width;
    }
    return true;
}

std::optional<std::pair<qreal, qreal>> CaptionText::changedSpan(const QString &before,
                                                                const QString &after)
{
    if (!handled(before) || !handled(after))
        return std::nullopt;
    // Copies: laying out the second line may replace the first among those kept.
    const QList<Piece> a = line(before).pieces;
    const QList<Piece> b = line(after).pieces;
    const auto widthOf = [](const QList<Piece> &pieces, qsizetype from, qsizetype to) {
        qreal width = 0;
        for (qsizetype i = from; i < to; ++i)
            width += pieces.at(i).laid.width;
        return width;
    };
    qsizetype same = 0;
    while (same < a.size() && same < b.size() && a.at(same).text == b.at(same).text)
        ++same;
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < a.size() - same && sameAtEnd < b.size() - same &&
           a.at(a.size() - 1 - sameAtEnd).text == b.at(b.size() - 1 - sameAtEnd).text)
        ++sameAtEnd;
    const qreal from = widthOf(a, 0, same);
    // What follows the changed pieces stays in place when they keep their width.
    const bool moved = widthOf(a, same, a.size() - sameAtEnd) !=
                       widthOf(b, same, b.size() - sameAtEnd);
    // The glyphs of the pieces from `same` on that changed or moved, in one text.
    std::optional<std::pair<qreal, qreal>> span;
    const auto addInk = [&](const QList<Piece> &pieces, qsizetype to) {
        qreal x = from;
        for (qsizetype i = same; i < to; ++i) {
            const Words &laid = pieces.at(i).laid;
            const std::pair<qreal, qreal> ink(x + laid.inkLeft, x + laid.inkRight);
            span = span ? std::make_pair(std::min(span->first, ink.first),
                                         std::max(span->second, ink.second))
                        : ink;
            x += laid.width;
        }
    };
    addInk(a, moved ? a.size() : a.size() - sameAtEnd);
    addInk(b, moved ? b.size() : b.size() - sameAtEnd);
    return span ? *span : std::make_pair(from, from);
}

} // namespace rz
