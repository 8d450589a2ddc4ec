// SPDX-License-Identifier: MIT

#pragma once

#include "app/captiontext.h"

#include <QGroupBox>
#include <QRect>
#include <QStyleOptionGroupBox>

namespace rz {

// The frame around the response pane. Its caption changes with every piece received (it counts
// the bytes); a plain group box repaints itself and everything in it for a new title, so this one
// keeps the caption itself and repaints only the band of the caption's line. QGroupBox's own title
// stays the one the frame was made with (the frame's shape depends on having one).
class ResponseFrame : public QGroupBox
{
public:
    explicit ResponseFrame(const QString &title, QWidget *parent = nullptr);

    // The caption shown.
    QString title() const { return m_caption; }
    void setTitle(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStyleOptionGroupBox styleOption() const;
    // The band across the frame that holds the caption, and whether the style draws any of the
    // frame itself into it; found again after a change of size, font or style.
    void measureCaptionBand();
    void trialOwnCaption();

    // Draws a new caption without the style (which lays the text out twice each time), where a
    // trial showed that it looks the same; false where the style must draw it.
    bool drawOwnCaption(QPaintEvent *event);
    // Whether a caption would be drawn here rather than by the style.
    bool ownCaptionFor(const QString &caption);

    QString m_caption;
    QRect m_captionBand;
    bool m_frameInBand = true;
    bool m_bandMeasured = false;
    // Where the style puts a caption, and how far it may reach; whether drawing it here matched.
    CaptionText m_captionText;
    QPoint m_captionTopLeft;
    int m_captionRight = 0;
    bool m_ownCaption = false;
};

} // namespace rz
