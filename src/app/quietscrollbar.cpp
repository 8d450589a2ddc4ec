#include "app/quietscrollbar.h"

#include <QPaintEvent>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace rz {

namespace {
// Styles may draw the slider's outline or shadow a pixel past the rectangle they report for it.
constexpr int kOutline = 2;
// How far from its ends a slider's rounded corners and shading reach, and how far from its middle
// a style's grips.
constexpr int kSliderEnd = 6;
constexpr int kSliderMiddle = 8;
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
        update(changedArea(m_look.slider, look.slider));
}

QRegion QuietScrollBar::changedArea(const QRect &before, const QRect &after) const
{
    const QRect both = (before | after).adjusted(-kOutline, -kOutline, kOutline, kOutline);
    const bool vertical = orientation() == Qt::Vertical;
    // Along its length a slider is drawn alike but for its ends and its middle (where a style
    // may draw grips). When both places overlap, only the strips around those change: a long
    // slider that creeps as lines arrive repaints a few rows, not its whole length.
    const auto start = [vertical](const QRect &r) { return vertical ? r.top() : r.left(); };
    const auto end = [vertical](const QRect &r) { return vertical ? r.bottom() : r.right(); };
    if (before.isEmpty() || after.isEmpty() || start(after) > end(before) ||
        start(before) > end(after) ||
        (vertical ? before.width() != after.width() : before.height() != after.height()))
        return both;
    const auto strip = [&](int from, int to) {
        from -= kSliderEnd;
        to += kSliderEnd;
        return vertical ? QRect(both.left(), from, both.width(), to - from + 1)
                        : QRect(from, both.top(), to - from + 1, both.height());
    };
    const auto middle = [&](const QRect &r) { return (start(r) + end(r)) / 2; };
    QRegion area;
    area += strip(std::min(start(before), start(after)), std::max(start(before), start(after)));
    area += strip(std::min(end(before), end(after)), std::max(end(before), end(after)));
    area += strip(std::min(middle(before), middle(after)) - kSliderMiddle,
                  std::max(middle(before), middle(after)) + kSliderMiddle);
    return area & both;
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
