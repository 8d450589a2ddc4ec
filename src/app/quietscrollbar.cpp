// SPDX-License-Identifier: MIT

#include "app/quietscrollbar.h"

#include <QBackingStore>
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
    m_lateMove.setSingleShot(true);
    m_lateMove.setInterval(kCoalesceMs);
    connect(&m_lateMove, &QTimer::timeout, this, [this] { showMove(); });
}

QuietScrollBar::CoalescedMoves::CoalescedMoves(QScrollBar *bar)
    : m_bar(dynamic_cast<QuietScrollBar *>(bar))
{
    // The moves made while it lives are shown together, at once or later.
    if (m_bar && m_bar->m_coalescing++ == 0)
        m_bar->m_deferMoves =
            m_bar->m_lastShown.isValid() && m_bar->m_lastShown.elapsed() < kCoalesceMs;
}

QuietScrollBar::CoalescedMoves::~CoalescedMoves()
{
    if (m_bar && --m_bar->m_coalescing == 0)
        m_bar->m_deferMoves = false;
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
    // The groove on either side of the slider is drawn alike: what changed lies within the
    // slider's place as last shown and now. (Several changes may come before the next paint,
    // such as a new range and then a new value; each adds its own.) A move joins a paint that
    // is pending anyway.
    if (m_deferMoves && !m_paintPending) {
        m_lateMove.start(); // from the latest move: it fires once the moves stop
        return;
    }
    showMove();
}

void QuietScrollBar::showMove()
{
    m_lateMove.stop();
    const QRect slider = currentLook().slider;
    if (slider != m_shownSlider) {
        update(changedArea(m_shownSlider, slider));
        m_shownSlider = slider;
        m_lastShown.start();
        m_paintPending = true;
    }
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
    // A picture taken of the bar (grab, render) leaves what the screen shows as it was.
    QBackingStore *store = backingStore();
    if (!store || redirected(nullptr) != store->paintDevice()) {
        QScrollBar::paintEvent(event);
        return;
    }
    const bool whole = event->rect().contains(rect());
    m_paintPending = false;
    // Part of the bar painted (uncovered, say) while a move waits would show the slider's new
    // place in that part alone: the rest follows in the next paint.
    if (!whole && m_lateMove.isActive())
        showMove();
    const Look look = currentLook();
    // A style may draw more than the slider from these (an arrow greyed at the end): when they
    // changed, all of it is painted once more.
    if (m_lookKnown && !whole &&
        (look.enabled != m_look.enabled || look.atMinimum != m_look.atMinimum ||
         look.atMaximum != m_look.atMaximum))
        update();
    m_look = look;
    m_lookKnown = true;
    if (whole) {
        m_shownSlider = look.slider;
        m_lateMove.stop();
    }
    QScrollBar::paintEvent(event);
}

} // namespace rz
