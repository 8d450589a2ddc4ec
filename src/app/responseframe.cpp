#include "app/responseframe.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStylePainter>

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
}

void ResponseFrame::setTitle(const QString &title)
{
    if (title == m_caption)
        return;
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
    update(band);
}

void ResponseFrame::paintEvent(QPaintEvent *event)
{
    // As QGroupBox paints itself, with the caption in place of its title.
    QStyleOptionGroupBox option = styleOption();
    if (!m_bandMeasured)
        measureCaptionBand();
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
        m_bandMeasured = false;
        break;
    default:
        break;
    }
}

} // namespace rz
