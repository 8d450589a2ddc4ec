// SPDX-License-Identifier: MIT

#include "app/responseframe.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStylePainter>
#include <cmath>

namespace rz {

ResponseFrame::ResponseFrame(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), m_caption(title)
{
}

QStyleOptionGroupBox ResponseFrame::styleOption() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.text = m_caption;
    return option;
}

void ResponseFrame::measureCaptionBand()
{
    m_bandMeasured = true;
    QStyleOptionGroupBox option = styleOption();
    // The caption's place across the whole width: its length and alignment do not matter then.
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    m_captionBand = QRect(0, label.top(), width(), label.height()) & rect();
    m_frameInBand = true;
    m_ownCaption = false;
    if (m_captionBand.isEmpty())
        return;
    // Where the frame stays clear of the band (a style that draws the caption above the frame),
    // a new caption is drawn without drawing the frame: the frame is the costly part.
    QImage probe(m_captionBand.size(), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter painter(&probe);
        painter.translate(-m_captionBand.topLeft());
        option.subControls = QStyle::SC_GroupBoxFrame;
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }
    for (int y = 0; y < probe.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return;
    }
    m_frameInBand = false;
    trialOwnCaption();
}

void ResponseFrame::trialOwnCaption()
{
    // The style's caption sits at the left, in the frame's font and its window text colour;
    // what cannot be known beforehand (a bold font, a shadow, another place) shows in a trial:
    // a caption with words, digits and the joins between them, drawn both ways.
    m_ownCaption = false;
    m_captionText.setFont(font());
    if (!isEnabled() || layoutDirection() != Qt::LeftToRight || isCheckable() ||
        !(alignment() & Qt::AlignLeft))
        return;
    QStyleOptionGroupBox option = styleOption();
    option.subControls = QStyle::SC_GroupBoxLabel;
    option.text = QStringLiteral("Rr: 0123456789, 9 R");
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    m_captionTopLeft = label.topLeft();
    // However long the caption, the style keeps it inside the frame.
    QStyleOptionGroupBox longest = option;
    longest.text = QString(500, QLatin1Char('M'));
    m_captionRight = std::min(width(), style()->subControlRect(QStyle::CC_GroupBox, &longest,
                                                               QStyle::SC_GroupBoxLabel, this)
                                               .right() +
                                           1);
    const auto trialWidth = m_captionText.width(option.text);
    if (!trialWidth || m_captionTopLeft.x() + *trialWidth > m_captionRight)
        return;

    QImage byStyle(m_captionBand.size(), QImage::Format_ARGB32_Premultiplied);
    byStyle.fill(Qt::transparent);
    QImage byHand = byStyle;
    {
        QPainter painter(&byStyle);
        painter.translate(-m_captionBand.topLeft());
        painter.setFont(font());
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }
    {
        QPainter painter(&byHand);
        painter.translate(-m_captionBand.topLeft());
        painter.setPen(palette().color(QPalette::WindowText));
        m_captionText.draw(painter, m_captionTopLeft, option.text);
    }
    m_ownCaption = byStyle == byHand;
}

bool ResponseFrame::drawOwnCaption(QPaintEvent *event)
{
    if (!m_captionBand.contains(event->rect()) || !ownCaptionFor(m_caption))
        return false;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setPen(palette().color(QPalette::WindowText));
    return m_captionText.draw(painter, m_captionTopLeft, m_caption);
}

void ResponseFrame::setTitle(const QString &title)
{
    if (title == m_caption)
        return;
    const QString before = m_caption;
    m_caption = title;
    if (!m_bandMeasured)
        measureCaptionBand();
    // Where an opaque child covers the band (the pane's top edge may reach into it), the caption
    // cannot show: the child is not drawn again with it.
    QRegion band(m_captionBand);
    for (QObject *object : children()) {
        const auto *child = qobject_cast<QWidget *>(object);
        if (child && child->isVisible() &&
            (child->autoFillBackground() || child->testAttribute(Qt::WA_OpaquePaintEvent)))
            band -= child->geometry();
    }
    // A caption drawn here before and now changes only where the glyphs of its pieces do (the
    // digits of a count, mostly).
    if (ownCaptionFor(before) && ownCaptionFor(m_caption)) {
        if (const auto span = m_captionText.changedSpan(before, m_caption)) {
            const int left = m_captionTopLeft.x() + static_cast<int>(std::floor(span->first));
            const int right = m_captionTopLeft.x() + static_cast<int>(std::ceil(span->second));
            band &= QRect(left, m_captionBand.top(), right - left, m_captionBand.height());
        }
    }
    update(band);
}

bool ResponseFrame::ownCaptionFor(const QString &caption)
{
    if (!m_ownCaption || m_frameInBand || caption.contains(QLatin1Char('&')) || hasFocus())
        return false;
    const auto captionWidth = m_captionText.width(caption);
    return captionWidth && m_captionTopLeft.x() + *captionWidth <= m_captionRight;
}

void ResponseFrame::paintEvent(QPaintEvent *event)
{
    // As QGroupBox paints itself, with the caption in place of its title.
    QStyleOptionGroupBox option = styleOption();
    if (!m_bandMeasured)
        measureCaptionBand();
    if (drawOwnCaption(event))
        return;
    if (!m_frameInBand && m_captionBand.contains(event->rect()))
        option.subControls &= ~QStyle::SC_GroupBoxFrame;
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void ResponseFrame::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    m_bandMeasured = false;
}

void ResponseFrame::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        m_bandMeasured = false;
        break;
    default:
        break;
    }
}

} // namespace rz
