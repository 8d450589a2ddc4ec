// SPDX-License-Identifier: MIT

#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <optional>
#include <utility>

class QPainter;

namespace rz {

// A line of text whose numbers change all the time and whose words seldom do (a caption that
// counts what arrives). Laying such a line out anew for every number costs more than the rest of
// its paint: this keeps the layout of each run of words and of each digit it has drawn, so that a
// new number costs a few glyph positions.
//
// The pieces are laid out on their own: nothing joins or kerns across them. Whoever draws with it
// checks once that the result looks as the whole line laid out as text would, and draws text
// where it does not. Lines with characters of scripts written right to left or joined are not
// drawn here at all.
class CaptionText
{
public:
    void setFont(const QFont &font);

    // The width of the text as drawn here, or nothing for a line that is not drawn here.
    std::optional<qreal> width(const QString &text);
    // Draws the text with the top left of its line at topLeft, in the painter's pen; false (and
    // nothing drawn) for a line that is not drawn here. Pieces whose glyphs stay outside the
    // painter's clip are left out.
    bool draw(QPainter &painter, const QPointF &topLeft, const QString &text);
    // From where to where (measured from the line's left end) the one text drawn here looks
    // different from the other: the glyphs of the first piece that differs to those of the last,
    // or of the end where what follows moved, in either text. Nothing for a line that is not
    // drawn here.
    std::optional<std::pair<qreal, qreal>> changedSpan(const QString &before, const QString &after);

private:
    struct Words
    {
        QList<QGlyphRun> runs;
        qreal width = 0;
        // How far left and right of its start its glyphs reach: its advance at least, and a
        // pixel more for the edges of their shading.
        qreal inkLeft = 0;
        qreal inkRight = 0;
    };
    const Words &words(const QString &text);

    // A whole line in its pieces, each with its layout.
    struct Piece
    {
        QString text;
        Words laid;
    };
    struct Line
    {
        QString text;
        QList<Piece> pieces;
        qreal width = 0;
    };
    // The line in its pieces: a caption is measured, compared with the one before and drawn
    // a few times over while it shows, so the last few lines are kept whole.
    const Line &line(const QString &text);

    QFont m_font;
    // The pieces laid out so far; forgotten when there are many (a caption that also shows
    // changing words).
    QHash<QString, Words> m_words;
    static constexpr int kKeptLines = 4;
    std::array<Line, kKeptLines> m_lines;
    int m_nextLine = 0; // the kept line to be replaced next
};

} // namespace rz
