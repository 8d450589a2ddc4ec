#pragma once

#include <QRect>
#include <QRegion>
#include <QScrollBar>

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

    Look m_look; // as last painted
    bool m_lookKnown = false;
};

} // namespace rz
