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
    QCOMPARE(layout.commandFrame, design.commandFrame);
    QCOMPARE(layout.commandEdit, design.commandEdit);
    QCOMPARE(layout.responseFrame, design.responseFrame);
    QCOMPARE(layout.responseView, design.responseView);
    QCOMPARE(layout.watchFrame, design.watchFrame);
    QCOMPARE(layout.watchEdit, design.watchEdit);

    // Also at any other size, once there; the labels too, once they follow the client area.
    MainLayout big = resizedFromDesign(15000, 11000);
    const MainLayout before = big;
    big.resize(15000, 11000);
    QCOMPARE(big.responseFrame, before.responseFrame);
    QCOMPARE(big.responseView, before.responseView);
    QCOMPARE(big.stateLabel, before.stateLabel);
    QCOMPARE(big.timeLabel, before.timeLabel);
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
    QCOMPARE(layout.commandFrame, before.commandFrame);
    QCOMPARE(layout.commandEdit, before.commandEdit);
    QCOMPARE(layout.responseFrame, before.responseFrame);
    QCOMPARE(layout.responseView, before.responseView);
    QCOMPARE(layout.watchFrame, before.watchFrame);
    QCOMPARE(layout.watchEdit, before.watchEdit);
    QCOMPARE(layout.stateLabel, before.stateLabel);
    QCOMPARE(layout.timeLabel, before.timeLabel);
}

void TestLayout::doublingTheHeight()
{
    const MainLayout design;
    const MainLayout layout =
        resizedFromDesign(MainLayout::kDesignClientWidth, 2 * MainLayout::kDesignClientHeight);
    QCOMPARE(layout.commandFrame.top, design.commandFrame.top);
    QCOMPARE(layout.commandFrame.height, 2 * design.commandFrame.height);
    QCOMPARE(layout.responseFrame.top, 2 * design.responseFrame.top);
    QCOMPARE(layout.responseFrame.height, 2 * design.responseFrame.height);
    QCOMPARE(layout.watchFrame.top, 2 * design.watchFrame.top);
    QCOMPARE(layout.watchFrame.height, 2 * design.watchFrame.height);
    // The text boxes keep 240 above and 120 below them.
    QCOMPARE(gapBelow(layout.commandFrame, layout.commandEdit), 360.0);
    QCOMPARE(gapBelow(layout.responseFrame, layout.responseView), 360.0);
    QCOMPARE(gapBelow(layout.watchFrame, layout.watchEdit), 360.0);
    QCOMPARE(layout.commandEdit.top, design.commandEdit.top);
    // Widths stay.
    QCOMPARE(layout.responseFrame.width, design.responseFrame.width);
    QCOMPARE(layout.last_scale_height, 2 * 7800);
}

void TestLayout::wideningBy1000()
{
    const MainLayout design;
    const MainLayout layout =
        resizedFromDesign(MainLayout::kDesignClientWidth + 1000, MainLayout::kDesignClientHeight);
    const std::pair<TwipRect, TwipRect> widened[] = {
        {layout.commandFrame, design.commandFrame},   {layout.commandEdit, design.commandEdit},
        {layout.responseFrame, design.responseFrame}, {layout.responseView, design.responseView},
        {layout.watchFrame, design.watchFrame},       {layout.watchEdit, design.watchEdit},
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
    QCOMPARE(layout.stateLabel.left, 120.0);
    QCOMPARE(layout.stateLabel.width, (width - 360) / 2);
    QCOMPARE(layout.timeLabel.width, layout.stateLabel.width);
    QCOMPARE(layout.timeLabel.left - (layout.stateLabel.left + layout.stateLabel.width), 120.0);
    QCOMPARE(width - (layout.timeLabel.left + layout.timeLabel.width), 120.0);
    QCOMPARE(layout.stateLabel.top + layout.stateLabel.height, height - 120);
    QCOMPARE(layout.timeLabel.top, layout.stateLabel.top);
}

void TestLayout::negativeMeasuresAreSkipped()
{
    const MainLayout design;
    MainLayout layout;
    // Far narrower and lower than the panes: every width and height that would go below 0 stays.
    layout.resize(100, 300);
    QCOMPARE(layout.last_scale_width, 100);
    QCOMPARE(layout.last_scale_height, 300);
    QCOMPARE(layout.commandFrame.width, design.commandFrame.width);
    QCOMPARE(layout.commandEdit.width, design.commandEdit.width);
    QCOMPARE(layout.responseFrame.width, design.responseFrame.width);
    QCOMPARE(layout.stateLabel.width, design.stateLabel.width);
    QCOMPARE(layout.timeLabel.width, layout.stateLabel.width);
    // Heights scale down (never below 0); a text box that would be negative keeps its height.
    QCOMPARE(layout.commandFrame.height, design.commandFrame.height * 300 / 7800);
    QCOMPARE(layout.commandEdit.height, design.commandEdit.height);
    QVERIFY(layout.responseFrame.height >= 0);

    // Back to the design size: the width change counts from the stored client size.
    layout.resize(MainLayout::kDesignClientWidth, MainLayout::kDesignClientHeight);
    QCOMPARE(layout.commandFrame.width,
             design.commandFrame.width + (MainLayout::kDesignClientWidth - 100));
}

QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
