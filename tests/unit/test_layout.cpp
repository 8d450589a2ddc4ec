// SPDX-License-Identifier: MIT

// How the main window's panes follow the client area (measures in twips).

#include "core/layout.h"

#include <QTest>

using namespace rz;

namespace {

// The design layout, stretched from the design client size to the one given.
MainLayout resizedFromDesign(double width, double height)
{
    MainLayout layout;
    layout.resize(width, height);
    return layout;
}

// Space below a text box inside its frame: the frame's height less the box's.
double gapBelow(const TwipRect &frame, const TwipRect &box)
{
    return frame.height - box.height;
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void sameSizeChangesNothing();
    void minimiseAndRestoreChangeNothing();
    void doublingTheHeight();
    void wideningBy1000();
    void labelsSitOnTheBottomEdge();
    void negativeMeasuresAreSkipped();
};

void TestLayout::sameSizeChangesNothing()
{
    const MainLayout design;
    MainLayout layout;
    layout.resize(MainLayout::kDesignClientWidth, MainLayout::kDesignClientHeight);
    QCOMPARE(layout.FrameOutput, design.FrameOutput);
    QCOMPARE(layout.Output, design.Output);
    QCOMPARE(layout.FrameInput, design.FrameInput);
    QCOMPARE(layout.Input_TextRtF, design.Input_TextRtF);
    QCOMPARE(layout.FrameWatch, design.FrameWatch);
    QCOMPARE(layout.Watch, design.Watch);

    // Also at any other size, once there; the labels too, once they follow the client area.
    MainLayout big = resizedFromDesign(15000, 11000);
    const MainLayout before = big;
    big.resize(15000, 11000);
    QCOMPARE(big.FrameInput, before.FrameInput);
    QCOMPARE(big.Input_TextRtF, before.Input_TextRtF);
    QCOMPARE(big.lblState, before.lblState);
    QCOMPARE(big.lblTime, before.lblTime);
}

void TestLayout::minimiseAndRestoreChangeNothing()
{
    MainLayout layout = resizedFromDesign(12000, 9000);
    const MainLayout before = layout;
    layout.resize(0, 0);
    layout.resize(12000, 0);
    layout.resize(0, 9000);
    QCOMPARE(layout.last_scale_width, 12000);
    QCOMPARE(layout.last_scale_height, 9000);
    layout.resize(12000, 9000);
    QCOMPARE(layout.FrameOutput, before.FrameOutput);
    QCOMPARE(layout.Output, before.Output);
    QCOMPARE(layout.FrameInput, before.FrameInput);
    QCOMPARE(layout.Input_TextRtF, before.Input_TextRtF);
    QCOMPARE(layout.FrameWatch, before.FrameWatch);
    QCOMPARE(layout.Watch, before.Watch);
    QCOMPARE(layout.lblState, before.lblState);
    QCOMPARE(layout.lblTime, before.lblTime);
}

void TestLayout::doublingTheHeight()
{
    const MainLayout design;
    const MainLayout layout =
        resizedFromDesign(MainLayout::kDesignClientWidth, 2 * MainLayout::kDesignClientHeight);
    QCOMPARE(layout.FrameOutput.top, design.FrameOutput.top);
    QCOMPARE(layout.FrameOutput.height, 2 * design.FrameOutput.height);
    QCOMPARE(layout.FrameInput.top, 2 * design.FrameInput.top);
    QCOMPARE(layout.FrameInput.height, 2 * design.FrameInput.height);
    QCOMPARE(layout.FrameWatch.top, 2 * design.FrameWatch.top);
    QCOMPARE(layout.FrameWatch.height, 2 * design.FrameWatch.height);
    // The text boxes keep 240 above and 120 below them.
    QCOMPARE(gapBelow(layout.FrameOutput, layout.Output), 360.0);
    QCOMPARE(gapBelow(layout.FrameInput, layout.Input_TextRtF), 360.0);
    QCOMPARE(gapBelow(layout.FrameWatch, layout.Watch), 360.0);
    QCOMPARE(layout.Output.top, design.Output.top);
    // Widths stay.
    QCOMPARE(layout.FrameInput.width, design.FrameInput.width);
    QCOMPARE(layout.last_scale_height, 2 * 7800);
}

void TestLayout::wideningBy1000()
{
    const MainLayout design;
    const MainLayout layout =
        resizedFromDesign(MainLayout::kDesignClientWidth + 1000, MainLayout::kDesignClientHeight);
    const std::pair<TwipRect, TwipRect> widened[] = {
        {layout.FrameOutput, design.FrameOutput}, {layout.Output, design.Output},
        {layout.FrameInput, design.FrameInput},   {layout.Input_TextRtF, design.Input_TextRtF},
        {layout.FrameWatch, design.FrameWatch},   {layout.Watch, design.Watch},
    };
    for (const auto &[now, before] : widened) {
        QCOMPARE(now.width, before.width + 1000);
        QCOMPARE(now.left, before.left);
        QCOMPARE(now.top, before.top);
        QCOMPARE(now.height, before.height);
    }
}

void TestLayout::labelsSitOnTheBottomEdge()
{
    const double width = 14000;
    const double height = 10000;
    const MainLayout layout = resizedFromDesign(width, height);
    // Margins of 120 left, between and right; 120 above the bottom.
    QCOMPARE(layout.lblState.left, 120.0);
    QCOMPARE(layout.lblState.width, (width - 360) / 2);
    QCOMPARE(layout.lblTime.width, layout.lblState.width);
    QCOMPARE(layout.lblTime.left - (layout.lblState.left + layout.lblState.width), 120.0);
    QCOMPARE(width - (layout.lblTime.left + layout.lblTime.width), 120.0);
    QCOMPARE(layout.lblState.top + layout.lblState.height, height - 120);
    QCOMPARE(layout.lblTime.top, layout.lblState.top);
}

void TestLayout::negativeMeasuresAreSkipped()
{
    const MainLayout design;
    MainLayout layout;
    // Far narrower and lower than the panes: every width and height that would go below 0 stays.
    layout.resize(100, 300);
    QCOMPARE(layout.last_scale_width, 100);
    QCOMPARE(layout.last_scale_height, 300);
    QCOMPARE(layout.FrameOutput.width, design.FrameOutput.width);
    QCOMPARE(layout.Output.width, design.Output.width);
    QCOMPARE(layout.FrameInput.width, design.FrameInput.width);
    QCOMPARE(layout.lblState.width, design.lblState.width);
    QCOMPARE(layout.lblTime.width, layout.lblState.width);
    // Heights scale down (never below 0); a text box that would be negative keeps its height.
    QCOMPARE(layout.FrameOutput.height, design.FrameOutput.height * 300 / 7800);
    QCOMPARE(layout.Output.height, design.Output.height);
    QVERIFY(layout.FrameInput.height >= 0);

    // Back to the design size: the width change counts from the stored client size.
    layout.resize(MainLayout::kDesignClientWidth, MainLayout::kDesignClientHeight);
    QCOMPARE(layout.FrameOutput.width,
             design.FrameOutput.width + (MainLayout::kDesignClientWidth - 100));
}

QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
