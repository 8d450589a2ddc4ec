// SPDX-License-Identifier: MIT

#pragma once

#include <QElapsedTimer>
#include <QRect>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>

namespace rz {

// A scroll bar that repaints only what a change of range, value or page step moved: the slider's
// old and new place. A plain scroll bar repaints itself whole for each change, which for a pane
// that follows a stream of lines means a full repaint per line, drawn by the style with gradients
// over the whole groove. It also fills its background itself, so that the widgets beneath it are
// not painted again with it.
class QuietScrollBar : public QScrollBar
{
public:
    explicit QuietScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // While one lives, the slider's moves are shown at most once per interval: a pane that
    // follows lines arriving many times a second moves its slider by a pixel or so each time, and
    // drawing it (gradients and all) costs more than the line. A move that comes when the
    // interval has passed is shown at once, in the same paint as the line; the last of a burst
    // shows an interval after it. Moves made otherwise (the user's) are shown at once.
    class CoalescedMoves
    {
    public:
        explicit CoalescedMoves(QScrollBar *bar);
        ~CoalescedMoves();
        CoalescedMoves(const CoalescedMoves &) = delete;
        CoalescedMoves &operator=(const CoalescedMoves &) = delete;

    private:
        QuietScrollBar *m_bar;
    };
    static constexpr int kCoalesceMs = 250;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What the style draws from the slider's state, apart from the slider's place.
    struct Look
    {
        QRect slider;
        bool enabled = false;
        bool atMinimum = false;
        bool atMaximum = false;
    };
    Look currentLook() const;
    // What to repaint when the slider moves from one place to another.
    QRegion changedArea(const QRect &before, const QRect &after) const;

    // Asks for a paint of what moved since the last paint.
    void showMove();

    Look m_look; // as last painted
    bool m_lookKnown = false;
    QRect m_shownSlider;         // the slider's place as last asked to be painted
    bool m_paintPending = false; // asked and not painted yet
    int m_coalescing = 0;
    bool m_deferMoves = false;
    QElapsedTimer m_lastShown; // when a move was last asked to be painted
    QTimer m_lateMove;         // shows the last of a burst of moves
};

} // namespace rz
