#include "app/quietscrollbar.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace rz {

namespace {
// Styles may draw the slider's outline or shadow a pixel past the rectangle they report for it.
constexpr int kOutline = 2;
} // namespace

QuietScrollBar::QuietScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setAutoFillBackground(true);
}

QuietScrollBar::Look QuietScrollBar::currentLook() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.slider =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.enabled = isEnabled() && minimum() < maximum();
    look.atMinimum = value() == minimum();
    look.atMaximum = value() == maximum();
    return look;
}

void QuietScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderOrientationChange || !m_lookKnown) {
        QScrollBar::sliderChange(change);
        return;
    }
    // The groove on either side of the slider is drawn alike: what changed since the last paint
    // lies within the slider's place then and now. (Several changes may come before the next
    // paint, such as a new range and then a new value; each adds its own.)
    const Look look = currentLook();
    if (look.slider != m_look.slider)
        update((look.slider | m_look.slider).adjusted(-kOutline, -kOutline, kOutline, kOutline));
}

void QuietScrollBar::paintEvent(QPaintEvent *event)
{
    const Look look = currentLook();
    // A style may draw more than the slider from these (an arrow greyed at the end): when they
    // changed, all of it is painted once more.
    if (m_lookKnown && !event->rect().contains(rect()) &&
        (look.enabled != m_look.enabled || look.atMinimum != m_look.atMinimum ||
         look.atMaximum != m_look.atMaximum))
        update();
    m_look = look;
    m_lookKnown = true;
    QScrollBar::paintEvent(event);
}

} // namespace rz
