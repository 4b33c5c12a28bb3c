/*
 * Exercises the plot area of a chart graph: how it creates and drops its grid line, axis, plot,
 * label and title groups as the test axes need them, how it stacks them in the default or a
 * caller-given order, how it lays them out against the frame's padding, how it draws its fill and
 * the axes' bands, and how it passes touches to a delegate. Each test starts from a 200 by 150
 * graph with test axes x and y. The stack helper maps the plot area's sublayers back to type
 * numbers 0 to 5, so each expected order is a short vector. The last test covers the plot area
 * frame that owns the plot area.
 */
#include "framework/Source/ChartPlotArea.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAxisLabelGroup.h"
#include "framework/Source/ChartAxisTitle.h"
#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGridLineGroup.h"
#include "framework/Source/ChartGridLines.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotGroup.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartGraphSupport.h"
#include "tests/framework/ChartLayerSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

class ChartPlotAreaTest : public ChartStyleTest {
protected:
    // Runs the base fixture's setup before building the graph, then keeps the plot area and both
    // axes so each test can reach them directly.
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        graph = ChartGraph::create<TestGraph>(CGRectMake(0, 0, 200, 150));
        plotArea = graph->plotAreaFrame()->plotArea();
        x = graph->testAxis(ChartCoordinateX);
        y = graph->testAxis(ChartCoordinateY);
    }

    // The managed layers' types, bottom up, as the sublayers stand.
    std::vector<int> stack() const
    {
        // Walks the sublayers bottom to top and checks each one against all six group layers. A
        // sublayer that is not a group, such as an added annotation layer, produces no entry. An
        // absent group, whose layerOf value is null, matches no sublayer.
        std::vector<int> types;
        for (const auto& layer : plotArea->sublayers()) {
            for (int type = 0; type < 6; ++type) {
                if (layer.get() == layerOf(type)) types.push_back(type);
            }
        }
        return types;
    }
    const CALayer* layerOf(int type) const
    {
        switch (type) {
            case 0: return plotArea->minorGridLineGroup().get();
            case 1: return plotArea->majorGridLineGroup().get();
            case 2: return plotArea->axisSet().get();
            case 3: return plotArea->plotGroup().get();
            case 4: return plotArea->axisLabelGroup().get();
            default: return plotArea->axisTitleGroup().get();
        }
    }
    void giveEveryGroup()
    {
        // Only x gets the grid line styles, the title and the labels, yet this is enough for all
        // six groups to exist; y stays bare.
        x->setMajorGridLineStyle(ChartLineStyle::lineStyle());
        x->setMinorGridLineStyle(ChartLineStyle::lineStyle());
        x->setTitle("x");
        x->relabel();   // labels, so the label group stays
    }

    std::shared_ptr<TestGraph> graph;
    std::shared_ptr<ChartPlotArea> plotArea;
    std::shared_ptr<TestAxis> x;
    std::shared_ptr<TestAxis> y;
};

TEST_F(ChartPlotAreaTest, ManagedLayersStackInTheDefaultOrderSkippingAbsentOnes)
{
    EXPECT_EQ((std::vector<int>{2, 3}), stack()) << "only the axis set and the plot group";
    // On a fresh graph only the axis set and the plot group exist, and indexes count only present
    // layers: axis lines are at 0 and plots at 1, not at their default positions 2 and 3.
    EXPECT_EQ(0u, plotArea->indexForLayerType(ChartGraphLayerTypeAxisLines));
    EXPECT_EQ(1u, plotArea->indexForLayerType(ChartGraphLayerTypePlots));
    giveEveryGroup();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), stack());
    // Both grid line groups are told apart only by isMajor, and each one refers back to the plot
    // area that made it.
    EXPECT_TRUE(plotArea->majorGridLineGroup()->isMajor());
    EXPECT_FALSE(plotArea->minorGridLineGroup()->isMajor());
    EXPECT_EQ(plotArea, plotArea->majorGridLineGroup()->plotArea());
}

TEST_F(ChartPlotAreaTest, ATopDownOrderRestacksThePresentLayersAtOnceAndABadOneIsRefused)
{
    giveEveryGroup();
    auto annotationLayer = std::make_shared<ChartLayer>();
    plotArea->addSublayer(annotationLayer);
    // A partial top-down order names only the layers that go on top, here plots highest with
    // labels under them. The others keep their default order beneath, so the bottom-up stack
    // becomes 0 1 2 5 4 3, with titles now below labels.
    plotArea->setTopDownLayerOrder(ChartPlotArea::LayerOrder{ChartGraphLayerTypePlots, ChartGraphLayerTypeAxisLabels});
    EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 4, 3}), stack()) << "plots on top, labels below them";
    // A sublayer added outside the managed set is not restacked below the groups; it stays last,
    // above them.
    EXPECT_EQ(annotationLayer, plotArea->sublayers().back()) << "other sublayers stay above";
    const auto expectedOrder = std::array<ChartGraphLayerType, 6>{
        ChartGraphLayerTypeMinorGridLines, ChartGraphLayerTypeMajorGridLines, ChartGraphLayerTypeAxisLines,
        ChartGraphLayerTypeAxisTitles,     ChartGraphLayerTypeAxisLabels,     ChartGraphLayerTypePlots};
    // The bottom-up order always lists all six types, even though the top-down order set above
    // names only two.
    EXPECT_EQ(expectedOrder, plotArea->bottomUpLayerOrder());

    // Valid types run from 0 to 5, and each type may appear only once, up to six entries. Every
    // refused order must throw and leave both the stored order and the actual stack as they were.
    const struct {
        const char* name;
        ChartPlotArea::LayerOrder order;
    } refused[] = {
        {"seven entries", {ChartGraphLayerType(0), ChartGraphLayerType(1), ChartGraphLayerType(2), ChartGraphLayerType(3),
                           ChartGraphLayerType(4), ChartGraphLayerType(5), ChartGraphLayerType(0)}},
        {"a repeated type", {ChartGraphLayerTypePlots, ChartGraphLayerTypePlots}},
        {"above 5", {ChartGraphLayerType(6)}},
        {"below 0", {ChartGraphLayerType(-1)}},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(plotArea->setTopDownLayerOrder(c.order), NSException) << "case " << c.name;
        EXPECT_EQ((ChartPlotArea::LayerOrder{ChartGraphLayerTypePlots, ChartGraphLayerTypeAxisLabels}),
                  plotArea->topDownLayerOrder())
            << "case " << c.name;
        EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 4, 3}), stack()) << "case " << c.name;
    }

    // A full order of six, the bottom one named last.
    plotArea->setTopDownLayerOrder(ChartPlotArea::LayerOrder{
        ChartGraphLayerTypeMinorGridLines, ChartGraphLayerTypeMajorGridLines, ChartGraphLayerTypeAxisLines,
        ChartGraphLayerTypePlots, ChartGraphLayerTypeAxisLabels, ChartGraphLayerTypeAxisTitles});
    // Naming minor grid lines first in a top-down order puts them uppermost, so the bottom-up
    // stack is the default one reversed: 5 4 3 2 1 0.
    EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1, 0}), stack());
    // Clearing the order with nullopt restores the default stack at once.
    plotArea->setTopDownLayerOrder(std::nullopt);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), stack());
}

TEST_F(ChartPlotAreaTest, GroupsComeAndGoWithWhatTheAxesNeed)
{
    // No axis has a major grid line style yet, so the group does not exist.
    EXPECT_EQ(nullptr, plotArea->majorGridLineGroup());
    x->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    y->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    auto group = plotArea->majorGridLineGroup();
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(plotArea->bounds(), group->frame()) << "made with the plot area's bounds";
    x->setMajorGridLineStyle(nullptr);
    // The group stays while any axis still has a major style. Dropping the last style removes the
    // group and detaches it from the plot area.
    EXPECT_EQ(group, plotArea->majorGridLineGroup()) << "y still needs it";
    y->setMajorGridLineStyle(nullptr);
    EXPECT_EQ(nullptr, plotArea->majorGridLineGroup());
    EXPECT_EQ(nullptr, group->superlayer());
    y->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    ASSERT_NE(nullptr, plotArea->majorGridLineGroup());
    // Giving a style back builds a new group rather than reattaching the old one.
    EXPECT_NE(group, plotArea->majorGridLineGroup()) << "a new group";

    // Where an axis's own layer goes inside a group: the axes before it that need the type.
    x->setTitle("x");
    y->setTitle("y");
    // The index of an axis's own layer inside a group counts the axes before it that need that
    // type. Both axes have titles, so y's title sits at 1. Because x's major style was cleared
    // above, y's major grid line layer sits at 0. For plots, y's index is 0 as well.
    EXPECT_EQ(0u, plotArea->sublayerIndexForAxis(x.get(), ChartGraphLayerTypeAxisTitles));
    EXPECT_EQ(1u, plotArea->sublayerIndexForAxis(y.get(), ChartGraphLayerTypeAxisTitles));
    EXPECT_EQ(0u, plotArea->sublayerIndexForAxis(y.get(), ChartGraphLayerTypeMajorGridLines)) << "x has no major style";
    EXPECT_EQ(0u, plotArea->sublayerIndexForAxis(y.get(), ChartGraphLayerTypePlots));
    // The title group holds each axis's title content layer, in axis order.
    ASSERT_EQ(2u, plotArea->axisTitleGroup()->sublayers().size());
    EXPECT_EQ(x->axisTitle()->contentLayer(), plotArea->axisTitleGroup()->sublayers()[0]);
    EXPECT_EQ(y->axisTitle()->contentLayer(), plotArea->axisTitleGroup()->sublayers()[1]);
}

TEST_F(ChartPlotAreaTest, AfterLayoutGridGroupsAndAxisSetCoverTheFrameAndLabelGroupsHaveNoSize)
{
    giveEveryGroup();
    graph->plotAreaFrame()->setPaddingLeft(10);
    graph->plotAreaFrame()->setPaddingBottom(5);
    graph->layoutAndRenderInContext(bitmap(200, 150));
    const CGRect frameBounds = graph->plotAreaFrame()->bounds();
    // The 200 by 150 graph leaves a 160 by 110 frame. The plot area is then inset by the left
    // padding of 10 and the bottom padding of 5, so the frame's origin is at (-10, -5) in plot
    // area coordinates.
    ASSERT_EQ(CGSizeMake(160, 110), frameBounds.size);
    // The grid groups and the axis set span the whole frame from that shifted origin.
    EXPECT_EQ(CGRectMake(-10, -5, 160, 110), plotArea->majorGridLineGroup()->frame());
    EXPECT_EQ(CGRectMake(-10, -5, 160, 110), plotArea->minorGridLineGroup()->frame());
    EXPECT_EQ(CGRectMake(-10, -5, 160, 110), plotArea->axisSet()->frame());
    // The plot group covers only the plot area itself: 160 - 10 = 150 wide and 110 - 5 = 105 high.
    EXPECT_EQ(CGRectMake(0, 0, 150, 105), plotArea->plotGroup()->frame());
    // The label and title groups take the frame's origin but no size.
    EXPECT_EQ(CGRectMake(-10, -5, 0, 0), plotArea->axisLabelGroup()->frame());
    EXPECT_EQ(CGRectMake(-10, -5, 0, 0), plotArea->axisTitleGroup()->frame());
}

TEST_F(ChartPlotAreaTest, DrawingFillsTheBackgroundThenEveryAxissBandsThenEveryAxissLimitBands)
{
    std::vector<std::string> calls;
    // Both axes append to one shared list, so the list records the order in which the plot area
    // asks each axis to draw.
    x->bandCalls = &calls;
    y->bandCalls = &calls;
    plotArea->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0, 0, 1, 1)));
    plotArea->setBounds(CGRectMake(0, 0, 20, 20));
    CGContextRef context = bitmap(20, 20);
    plotArea->renderAsVectorInContext(context);
    // Drawing goes in passes: the fill first, then the bands of every axis, then the limit bands
    // of every axis, rather than one axis at a time.
    EXPECT_EQ((std::vector<std::string>{"x bands", "y bands", "x limits", "y limits"}), calls);
    // The centre pixel shows the blue fill.
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 10), pixelOf(0, 0, 1)));
    // The plot area may change masksToBounds while drawing, but it must be back to false
    // afterwards.
    EXPECT_FALSE(plotArea->masksToBounds()) << "restored after drawing";

    calls.clear();
    plotArea->setHidden(true);
    plotArea->renderAsVectorInContext(context);
    // A hidden plot area draws nothing, not even the axis bands.
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChartPlotAreaTest, GridLineGroupsDrawTheAxesWithoutLayersOfTheirOwn)
{
    x->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    y->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    // With separate layers, y gets a major grid line layer of its own inside the major group, tied
    // to y and marked major.
    y->setSeparateLayers(true);
    auto own = y->majorGridLines();
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(static_cast<CALayer*>(plotArea->majorGridLineGroup().get()), own->superlayer());
    EXPECT_TRUE(own->isMajor());
    EXPECT_EQ(y, own->axis());

    CGContextRef context = bitmap(10, 10);
    // The group itself draws only the axes without a layer of their own. Here that is x once,
    // while y is left to its own layer.
    plotArea->majorGridLineGroup()->renderAsVectorInContext(context);
    EXPECT_EQ(1, x->gridLineDraws);
    EXPECT_EQ(0, y->gridLineDraws);
    own->renderAsVectorInContext(context);
    EXPECT_EQ(1, y->gridLineDraws);

    y->setSeparateLayers(false);
    // Turning separate layers off removes y's own layer, which leaves the group with no sublayers.
    EXPECT_EQ(nullptr, y->majorGridLines());
    EXPECT_TRUE(plotArea->majorGridLineGroup()->sublayers().empty());
}

class PlotAreaSelectionDelegate : public ChartPlotAreaDelegate {
public:
    // answersPlain decides whether the plain callback is reported as implemented, while the event
    // form is always reported. plain and withEvent count how often each callback runs.
    bool answersPlain = false;
    int plain = 0;
    int withEvent = 0;
    bool respondsToPlotAreaWasSelected() const override { return answersPlain; }
    bool respondsToPlotAreaWasSelectedWithEvent() const override { return true; }
    void plotAreaWasSelected(ChartPlotArea*) override { ++plain; }
    void plotAreaWasSelectedWithEvent(ChartPlotArea*, UIEvent*) override { ++withEvent; }
};

TEST_F(ChartPlotAreaTest, ATouchInsideTellsTheDelegateAndIsNotConsumed)
{
    graph->layoutAndRenderInContext(bitmap(200, 150));
    PlotAreaSelectionDelegate delegate;
    plotArea->setDelegate(&delegate);
    // A touch at the centre lies inside the plot area, yet the plot area returns false so the
    // touch is not consumed. Only the event form runs, because the plain form is not reported.
    EXPECT_FALSE(plotArea->pointingDeviceDownEvent(nullptr, CGPointMake(100, 75)));
    EXPECT_EQ(0, delegate.plain);
    EXPECT_EQ(1, delegate.withEvent);
    // The point (5, 5) lies in the frame's padding, outside the plot area, so the delegate is not
    // told.
    EXPECT_FALSE(plotArea->pointingDeviceDownEvent(nullptr, CGPointMake(5, 5))) << "in the padding";
    EXPECT_EQ(1, delegate.withEvent);
    delegate.answersPlain = true;
    // A touch sent through the frame reaches the plot area. Once both forms are reported, both
    // run.
    EXPECT_FALSE(graph->plotAreaFrame()->pointingDeviceDownEvent(nullptr, CGPointMake(100, 75)));
    EXPECT_EQ(1, delegate.plain);
    EXPECT_EQ(2, delegate.withEvent);
    // Cleared so the plot area keeps no pointer to the local delegate after it goes out of scope.
    plotArea->setDelegate(nullptr);
}

TEST_F(ChartPlotAreaTest, ThePlotGroupChecksItsArguments)
{
    auto group = plotArea->plotGroup();
    // A null plot is refused with an assertion exception carrying this exact reason text.
    EXPECT_TRUE(raisesException([&] { group->addPlot(nullptr); }, NSInternalInconsistencyException,
                                "Invalid parameter not satisfying: plot"));
    // Index 1 is past the group's sublayer count here, so the insertion is refused.
    EXPECT_TRUE(raisesException([&] { group->insertPlot(std::make_shared<TestPlot>(), 1); }, NSInternalInconsistencyException,
                                "Invalid parameter not satisfying: idx <= [[self sublayers] count]"));
    auto plot = std::make_shared<TestPlot>();
    auto elsewhere = std::make_shared<ChartLayer>();
    elsewhere->addSublayer(plot);
    // Removing a plot whose superlayer is another layer does nothing.
    group->removePlot(plot);
    EXPECT_EQ(elsewhere.get(), plot->superlayer()) << "not this group's plot";
}

TEST_F(ChartPlotAreaTest, TheFrameHandsItsGraphAndTouchesToItsPlotAreaAndCanDropIt)
{
    auto frame = std::make_shared<ChartPlotAreaFrame>(CGRectMake(0, 0, 50, 50));
    // A new frame masks to its border and makes its own plot area as its first sublayer.
    EXPECT_TRUE(frame->masksToBorder());
    auto area = frame->plotArea();
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(area, frame->sublayers().at(0));
    // Setting the frame's graph passes it down to the plot area.
    frame->setGraph(graph);
    EXPECT_EQ(graph, area->graph());

    // Dropping the plot area detaches it. The frame's axis set and plot group, reached through the
    // plot area, then read null, and the frame handles no touch.
    frame->setPlotArea(nullptr);
    EXPECT_EQ(nullptr, area->superlayer());
    EXPECT_EQ(nullptr, frame->axisSet());
    EXPECT_EQ(nullptr, frame->plotGroup());
    EXPECT_FALSE(frame->pointingDeviceDownEvent(nullptr, CGPointZero));
}

}  // namespace
