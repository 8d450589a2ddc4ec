// SPDX-License-Identifier: MIT

#include "core/layout.h"

#include <cmath>

namespace rz {

namespace {

// An assignment that would make a measure negative is skipped; the control keeps its old one.
void assignNonNegative(double &measure, double value)
{
    if (value >= 0)
        measure = value;
}

// One frame and the text box inside it. The text box keeps its top inside the frame and leaves
// half of that top below it.
void followFrame(TwipRect &frame, TwipRect &box, double widthDelta, double ratio, bool scaleTop)
{
    assignNonNegative(frame.width, frame.width - widthDelta);
    if (scaleTop)
        frame.top = frame.top * ratio;
    assignNonNegative(frame.height, frame.height * ratio);
    assignNonNegative(box.width, box.width - widthDelta);
    assignNonNegative(box.height, frame.height - 1.5 * box.top);
}

} // namespace

void MainLayout::remember(double clientWidth, double clientHeight)
{
    last_scale_width = static_cast<int>(std::lround(clientWidth));
    last_scale_height = static_cast<int>(std::lround(clientHeight));
}

void MainLayout::resize(double clientWidth, double clientHeight)
{
    if (clientWidth <= 0 || clientHeight <= 0)
        return; // minimised
    const double d = last_scale_width - clientWidth;
    const double r = last_scale_height > 0 ? clientHeight / last_scale_height : 1.0;
    remember(clientWidth, clientHeight);

    followFrame(commandFrame, commandEdit, d, r, false);
    followFrame(responseFrame, responseView, d, r, true);
    followFrame(watchFrame, watchEdit, d, r, true);

    assignNonNegative(stateLabel.width, (clientWidth - 3 * stateLabel.left) / 2);
    stateLabel.top = clientHeight - stateLabel.height - commandFrame.top;
    assignNonNegative(timeLabel.width, stateLabel.width);
    timeLabel.left = clientWidth - stateLabel.left - timeLabel.width;
    timeLabel.top = stateLabel.top;
}

} // namespace rz
