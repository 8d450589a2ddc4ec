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

    followFrame(FrameOutput, Output, d, r, false);
    followFrame(FrameInput, Input_TextRtF, d, r, true);
    followFrame(FrameWatch, Watch, d, r, true);

    assignNonNegative(lblState.width, (clientWidth - 3 * lblState.left) / 2);
    lblState.top = clientHeight - lblState.height - FrameOutput.top;
    assignNonNegative(lblTime.width, lblState.width);
    lblTime.left = clientWidth - lblState.left - lblTime.width;
    lblTime.top = lblState.top;
}

} // namespace rz
