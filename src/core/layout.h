// SPDX-License-Identifier: MIT

#pragma once

namespace rz {

// Geometry of a control in twips (1/1440 inch), relative to its parent.
struct TwipRect
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const TwipRect &) const = default;
};

// The main window's panes and how they follow the client area. Widths follow the change of the
// client width, vertical measures the ratio of the heights; the labels sit on the bottom edge.
struct MainLayout
{
    static constexpr double kDesignClientWidth = 9855;
    static constexpr double kDesignClientHeight = 7800;

    TwipRect commandFrame{120, 120, 9615, 1575};
    TwipRect commandEdit{120, 240, 9375, 1215};
    TwipRect responseFrame{120, 1800, 9615, 5895};
    TwipRect responseView{120, 240, 9375, 5535};
    TwipRect watchFrame{120, 5880, 9615, 1215};
    TwipRect watchEdit{120, 240, 9375, 855};
    TwipRect stateLabel{120, 7200, 4575, 345};
    TwipRect timeLabel{4800, 7200, 4935, 345};

    // The client size last seen. Wider than the 16 bits of old so that large screens work.
    int last_scale_width = static_cast<int>(kDesignClientWidth);
    int last_scale_height = static_cast<int>(kDesignClientHeight);

    // Takes the client size as the size last seen, without moving anything.
    void remember(double clientWidth, double clientHeight);
    // The resize handler.
    void resize(double clientWidth, double clientHeight);
};

} // namespace rz
