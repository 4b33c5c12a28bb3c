#include "framework/Source/ChartGraph.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAxisLabelGroup.h"
#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartAxisTitle.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLimitBand.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotGroup.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartTheme.h"
#include "platform/foundation/NSCoder.h"
#include "platform/graphics/NSAttributedString.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartGraphSupport.h"
#include "tests/framework/ChartLayerSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

class ChartGraphTest : public ChartStyleTest {
protected:
    void SetUp() override
    {
        ChartStyleTest::SetUp();   // the fresh notification centre the graph registers with
        // At 200 x 150 points, the default padding of 20 on each side leaves a frame of 160 x 110,
        // as the first test checks.
        graph = ChartGraph::create<TestGraph>(CGRectMake(0, 0, 200, 150));
    }

    std::shared_ptr<TestGraph> graph;
};

// Checks the defaults a new graph starts with, and the back references that tie its plot space,
// axes, frame and plot area to it.
TEST_F(ChartGraphTest, AGraphIsMadeWithItsFrameDefaultPlotSpaceAndAxisSetInsideTheDefaultPadding)
{
    EXPECT_EQ(20.0, graph->paddingLeft());
    EXPECT_EQ(20.0, graph->paddingTop());
    EXPECT_EQ(20.0, graph->paddingRight());
    EXPECT_EQ(20.0, graph->paddingBottom());
    ASSERT_NE(nullptr, graph->plotAreaFrame());
    ASSERT_EQ(1u, graph->plotSpaces().size());
    ASSERT_NE(nullptr, graph->testPlotSpace());
    EXPECT_EQ(graph, graph->defaultPlotSpace()->graph());
    ASSERT_NE(nullptr, graph->axisSet());
    for (const auto& axis : graph->axisSet()->axes()) {
        EXPECT_EQ(graph->defaultPlotSpace(), axis->plotSpace()) << "the axis set is made after the default plot space";
        EXPECT_EQ(graph, axis->graph());
        EXPECT_EQ(graph->plotAreaFrame()->plotArea(), axis->plotArea());
    }
    EXPECT_EQ(graph, graph->plotAreaFrame()->graph());
    EXPECT_EQ(graph, graph->plotAreaFrame()->plotArea()->graph());
    EXPECT_EQ(ChartRectAnchorTop, graph->titlePlotAreaFrameAnchor());
    EXPECT_EQ(ChartRectAnchorBottom, graph->legendAnchor());
    EXPECT_TRUE(graph->needsDisplayOnBoundsChange());

    // The frame fills the graph inside the padding; the plot area fills the frame.
    graph->layoutIfNeeded();
    const auto& frame = graph->plotAreaFrame();
    // The frame's bounds, converted into the graph's coordinates, start at the left and top
    // padding (20, 20), with a size of 200 - 20 - 20 = 160 by 150 - 20 - 20 = 110.
    EXPECT_EQ(CGRectMake(20, 20, 160, 110), graph->convertRectFromLayer(frame->bounds(), frame.get()));
    // The plot area's size is read only after the frame's own layout pass has run.
    graph->plotAreaFrame()->layoutIfNeeded();
    EXPECT_EQ(CGSizeMake(160, 110), graph->plotAreaFrame()->plotArea()->bounds().size);
}

// Exercises adding, inserting, looking up and removing plots and plot spaces, including null,
// unknown and duplicate removals.
TEST_F(ChartGraphTest, PlotsAndPlotSpacesAreAddedInsertedAndRemovedWithTheirBackReferences)
{
    auto first = std::make_shared<TestPlot>();
    first->setIdentifier(Value("first"));
    auto second = std::make_shared<TestPlot>();
    second->setIdentifier(Value("second"));
    auto space = std::make_shared<TestPlotSpace>();
    space->setIdentifier(Value("extra"));
    graph->addPlotSpace(space);
    graph->addPlot(first);
    // Inserting at index 0 puts the second plot before the first one and binds it to the extra
    // plot space rather than the default.
    graph->insertPlot(second, 0, space);
    // Null plots, whether added or inserted, are ignored: the list below still holds only two
    // plots.
    graph->addPlot(nullptr);
    graph->insertPlot(nullptr, 0);

    ASSERT_EQ((ChartGraph::PlotList{second, first}), graph->allPlots());
    auto group = graph->plotAreaFrame()->plotGroup();
    ASSERT_EQ(2u, group->sublayers().size());
    // The plot group's sublayer order follows the graph's plot order, so the inserted plot is the
    // first sublayer.
    EXPECT_EQ(second, group->sublayers()[0]);
    EXPECT_EQ(graph->defaultPlotSpace(), first->plotSpace());
    EXPECT_EQ(space, second->plotSpace());
    EXPECT_EQ(graph, second->graph());
    EXPECT_EQ(first, graph->plotWithIdentifier(Value("first")));
    EXPECT_EQ(nullptr, graph->plotWithIdentifier(Value("none")));
    EXPECT_EQ(space, graph->plotSpaceWithIdentifier(Value("extra")));
    // The extra plot space sits at index 1 because it was added after the default one.
    EXPECT_EQ(space, graph->plotSpaceAtIndex(1));
    EXPECT_EQ(nullptr, graph->plotSpaceAtIndex(2)) << "an index equal to the count gives none";
    // The two index lookups differ at the bound: the plot space lookup answers null for index 2,
    // but the plot lookup throws.
    EXPECT_THROW(graph->plotAtIndex(2), std::out_of_range);

    graph->removePlotWithIdentifier(Value("second"));
    // Removing by an unknown identifier is silent, while removing a plot object the graph no
    // longer holds raises an exception.
    graph->removePlotWithIdentifier(Value("none"));
    EXPECT_EQ(nullptr, second->plotSpace());
    EXPECT_EQ(nullptr, second->graph());
    EXPECT_EQ(nullptr, second->superlayer());
    EXPECT_TRUE(raisesException([&] { graph->removePlot(second); }, ChartException, "Tried to remove ChartPlot which did not exist."));
    graph->removePlot(first);
    EXPECT_TRUE(graph->allPlots().empty());
    EXPECT_TRUE(group->sublayers().empty());

    // A plot space that goes leaves the axes that used it; plots keep it.
    auto plot = std::make_shared<TestPlot>();
    graph->addPlot(plot, graph->defaultPlotSpace());
    auto defaultSpace = graph->defaultPlotSpace();
    // Removing the default plot space makes the extra space the default, clears every axis's plot
    // space, and leaves the plot's own reference untouched.
    graph->removePlotSpace(defaultSpace);
    EXPECT_EQ(nullptr, defaultSpace->graph());
    EXPECT_EQ(space, graph->defaultPlotSpace());
    for (const auto& axis : graph->axisSet()->axes()) EXPECT_EQ(nullptr, axis->plotSpace());
    EXPECT_EQ(defaultSpace, plot->plotSpace());
    // A second removal of the same plot space raises, just as it does for plots.
    EXPECT_TRUE(raisesException([&] { graph->removePlotSpace(defaultSpace); }, ChartException,
                                "Tried to remove ChartPlotSpace which did not exist."));
}

// A range change on one plot space marks only the plots bound to that space for redisplay. The
// axes follow only the default plot space.
TEST_F(ChartGraphTest, AMappingChangeRelabelsTheAxesAndRedisplaysThePlotsOfThatPlotSpaceOnly)
{
    auto plot = std::make_shared<TestPlot>();
    auto otherPlot = std::make_shared<TestPlot>();
    auto otherSpace = std::make_shared<TestPlotSpace>();
    graph->addPlotSpace(otherSpace);
    graph->addPlot(plot);
    graph->addPlot(otherPlot, otherSpace);
    // Render first, then display every layer, so that all marks start cleared.
    graph->layoutAndRenderInContext(bitmap(200, 150));
    displayAll(*graph);
    auto x = graph->testAxis(ChartCoordinateX);
    auto y = graph->testAxis(ChartCoordinateY);
    auto plotArea = graph->plotAreaFrame()->plotArea();
    ASSERT_FALSE(x->needsRelabel());
    ASSERT_FALSE(plot->needsDisplay());
    ASSERT_FALSE(plotArea->needsDisplay());

    // The other plot space is not the one the axes use, so only its own plot is marked.
    otherSpace->setRange(ChartCoordinateX, "0", "10");
    EXPECT_FALSE(x->needsRelabel()) << "another plot space's change";
    EXPECT_FALSE(plot->needsDisplay());
    EXPECT_TRUE(otherPlot->needsDisplay());

    graph->testPlotSpace()->setRange(ChartCoordinateX, "0", "10");
    EXPECT_TRUE(x->needsRelabel());
    EXPECT_TRUE(y->needsRelabel());
    EXPECT_TRUE(plot->needsDisplay());
    // A range change alone does not redisplay the plot area; only a limit band on an axis ties the
    // plot area to the mapping.
    EXPECT_FALSE(plotArea->needsDisplay()) << "no axis has limit bands";

    // Gives the y axis one background limit band, then clears the marks again so that the next
    // range change is measured on its own.
    y->addBackgroundLimitBand(ChartLimitBand::limitBandWithRange(ChartPlotRange::plotRangeWithLocation(D("0"), D("1")), nullptr));
    graph->layoutAndRenderInContext(bitmap(200, 150));
    displayAll(*graph);
    ASSERT_FALSE(plotArea->needsDisplay());
    graph->testPlotSpace()->setRange(ChartCoordinateY, "0", "5");
    EXPECT_TRUE(plotArea->needsDisplay());
}

// Once the graph is destroyed, its plot spaces lose their back reference, and their later changes
// reach no observer.
TEST_F(ChartGraphTest, AGraphThatGoesStopsFollowingItsPlotSpaces)
{
    auto space = graph->testPlotSpace();
    std::weak_ptr<TestGraph> weak = graph;
    graph.reset();
    // An expired weak pointer shows that nothing else kept the graph alive, so the range change
    // below runs with the graph gone.
    ASSERT_TRUE(weak.expired());
    space->setRange(ChartCoordinateX, "0", "2");   // no observer left to call
    EXPECT_EQ(nullptr, space->graph());
}

// Checks the order in which a pointer-down event reaches the parts, and where handling it stops.
TEST_F(ChartGraphTest, EventsGoToPlotsLastFirstThenAxisSetFrameLegendAndEveryPlotSpace)
{
    GraphEventLog log;
    auto first = std::make_shared<TestPlot>();
    first->name = "plot 1";
    auto second = std::make_shared<TestPlot>();
    second->name = "plot 2";
    graph->addPlot(first);
    graph->addPlot(second);
    auto otherSpace = std::make_shared<TestPlotSpace>();
    otherSpace->name = "space 2";
    graph->addPlotSpace(otherSpace);
    graph->testPlotSpace()->name = "space 1";
    // One log collects the names of all four logging parts, so the order of entries is the order
    // of dispatch.
    for (auto* part : {&first->log, &second->log, &graph->testPlotSpace()->log, &otherSpace->log}) *part = &log;
    graph->testAxis(ChartCoordinateX)->log = &log;
    graph->testAxis(ChartCoordinateY)->log = &log;

    EXPECT_FALSE(graph->pointingDeviceDownEvent(nullptr, CGPointMake(5, 5)));
    // The last-added plot comes first, then the x and y axes, then the plot spaces in the order
    // they were added; the frame and legend log nothing here.
    EXPECT_EQ((std::vector<std::string>{"plot 2", "plot 1", "x", "y", "space 1", "space 2"}), log.seen);

    // Only the second plot space handles it: the first still sees it, and the answer is yes.
    log.seen.clear();
    otherSpace->handles = true;
    // The plot spaces are all offered the event even after one of them handles it, and the graph
    // answers true if any of them handled it.
    EXPECT_TRUE(graph->pointingDeviceDownEvent(nullptr, CGPointMake(5, 5)));
    EXPECT_EQ((std::vector<std::string>{"plot 2", "plot 1", "x", "y", "space 1", "space 2"}), log.seen);

    // A plot that handles it ends the dispatch.
    log.seen.clear();
    second->handles = true;
    // A handling plot stops the dispatch at once, so neither the first plot nor any part after it
    // sees the event.
    EXPECT_TRUE(graph->pointingDeviceDownEvent(nullptr, CGPointMake(5, 5)));
    EXPECT_EQ((std::vector<std::string>{"plot 2"}), log.seen);

    // The first axis that handles it hides it from the next axis and everything after.
    log.seen.clear();
    second->handles = false;
    graph->testAxis(ChartCoordinateX)->handles = true;
    // The x axis handles the event, so the y axis and both plot spaces never log it.
    EXPECT_TRUE(graph->pointingDeviceDownEvent(nullptr, CGPointMake(5, 5)));
    EXPECT_EQ((std::vector<std::string>{"plot 2", "plot 1", "x"}), log.seen);
}

// The plot area handles a touch before the frame and the legend: a legend layer that records the touch
// sees it only when nothing before it handled it.
class RecordingLegend : public ChartLegend {
public:
    // Counts how many pointer-down events the legend has received.
    int downs = 0;
    bool pointingDeviceDownEvent(UIEvent*, CGPoint) override
    {
        ++downs;
        // The legend claims every event, so any part offered the event after the legend never sees
        // it.
        return true;
    }
};

// With no plots and a legend that handles the event, the plot space's empty log shows that the
// legend is offered touches before the plot spaces.
TEST_F(ChartGraphTest, TheLegendIsOfferedTouchesAfterTheFrameAndBeforeThePlotSpaces)
{
    GraphEventLog log;
    graph->testPlotSpace()->log = &log;
    auto legend = std::make_shared<RecordingLegend>();
    graph->setLegend(legend);
    EXPECT_TRUE(graph->pointingDeviceDownEvent(nullptr, CGPointMake(5, 5)));
    EXPECT_EQ(1, legend->downs);
    // The plot space logged nothing, so dispatch stopped at the legend.
    EXPECT_TRUE(log.seen.empty());
}

// Checks that the title annotation appears with a title, follows the title's text, displacement
// and anchor, and goes away when the title is cleared.
TEST_F(ChartGraphTest, TitleAnnotationsFollowTheTitleAndItsAnchor)
{
    EXPECT_EQ(nullptr, graph->titleAnnotation());
    graph->setTitle("Reps");
    auto annotation = graph->titleAnnotation();
    ASSERT_NE(nullptr, annotation);
    // The title annotation is anchored to the plot area frame, at the top by default, with a
    // content anchor of (0.5, 1).
    EXPECT_EQ(graph->plotAreaFrame(), annotation->anchorLayer());
    EXPECT_EQ(ChartRectAnchorTop, annotation->rectAnchor());
    EXPECT_EQ(CGPointMake(0.5, 1), annotation->contentAnchorPoint());
    auto text = std::dynamic_pointer_cast<ChartTextLayer>(annotation->contentLayer());
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(std::optional<std::string>("Reps"), text->text());
    ASSERT_EQ(1u, graph->annotations().size());

    graph->setTitle("Total");
    EXPECT_EQ(annotation, graph->titleAnnotation()) << "the text changes in place";
    EXPECT_EQ(std::optional<std::string>("Total"), text->text());
    graph->setTitleDisplacement(CGPointMake(0, 4));
    EXPECT_EQ(CGPointMake(0, 4), annotation->displacement());
    graph->setTitlePlotAreaFrameAnchor(ChartRectAnchorLeft);
    EXPECT_EQ(ChartRectAnchorLeft, annotation->rectAnchor());
    // Moving the anchor to the left edge changes the content anchor to (0, 0.5), as in the table
    // test below.
    EXPECT_EQ(CGPointMake(0, 0.5), annotation->contentAnchorPoint());

    // Clearing the title removes the annotation from the graph's annotation list.
    graph->setTitle(std::nullopt);
    EXPECT_EQ(nullptr, graph->titleAnnotation());
    EXPECT_TRUE(graph->annotations().empty());
}

// An attributed title sets both the plain title and the title text style from its font. A later
// plain title drops the attributed title but keeps that style.
TEST_F(ChartGraphTest, AnAttributedTitleReplacesTheTitleAndItsStyleAndAPlainTitleKeepsThatStyle)
{
    NSTextAttributes attributes;
    attributes.font = UIFont::fontWithName("DejaVuSans-Bold", 17);
    auto styled = std::make_shared<NSAttributedString>("Week", attributes);
    graph->setAttributedTitle(styled);
    EXPECT_EQ(std::optional<std::string>("Week"), graph->title());
    ASSERT_NE(nullptr, graph->titleTextStyle());
    // The size and name of the attributed string's font become the title text style.
    EXPECT_EQ(17.0, graph->titleTextStyle()->fontSize());
    EXPECT_EQ("DejaVuSans-Bold", graph->titleTextStyle()->fontName());
    auto text = std::dynamic_pointer_cast<ChartTextLayer>(graph->titleAnnotation()->contentLayer());
    ASSERT_NE(nullptr, text);
    ASSERT_NE(nullptr, text->attributedText());

    graph->setTitle("Month");
    EXPECT_EQ(nullptr, graph->attributedTitle());
    EXPECT_EQ(17.0, graph->titleTextStyle()->fontSize()) << "the style of the attributed title stays";

    // Clearing an attributed title that is already unset changes nothing.
    graph->setAttributedTitle(nullptr);
    EXPECT_EQ(nullptr, graph->attributedTitle());
    graph->setAttributedTitle(styled);
    // Clearing a set attributed title clears the plain title, the text style and the annotation as
    // well. This differs from setting a plain title, which keeps the style.
    graph->setAttributedTitle(nullptr);
    EXPECT_EQ(std::nullopt, graph->title());
    EXPECT_EQ(nullptr, graph->titleTextStyle());
    EXPECT_EQ(nullptr, graph->titleAnnotation());
}

// The legend annotation is anchored to the graph itself, not to the frame, and its content is the
// legend layer.
TEST_F(ChartGraphTest, TheLegendAnnotationComesAndGoesWithTheLegend)
{
    auto legend = std::make_shared<ChartLegend>(CGRectMake(0, 0, 40, 20));
    graph->setLegend(legend);
    auto annotation = graph->legendAnnotation();
    ASSERT_NE(nullptr, annotation);
    EXPECT_EQ(graph, annotation->anchorLayer());
    EXPECT_EQ(legend, annotation->contentLayer());
    // The default bottom anchor gives a content anchor of (0.5, 0); top right gives (1, 1).
    EXPECT_EQ(CGPointMake(0.5, 0), annotation->contentAnchorPoint());
    graph->setLegendAnchor(ChartRectAnchorTopRight);
    EXPECT_EQ(CGPointMake(1, 1), annotation->contentAnchorPoint());
    graph->setLegendDisplacement(CGPointMake(-3, -3));
    EXPECT_EQ(CGPointMake(-3, -3), annotation->displacement());

    auto replacement = std::make_shared<ChartLegend>();
    graph->setLegend(replacement);
    // Replacing the legend reuses the same annotation and only swaps its content layer.
    EXPECT_EQ(annotation, graph->legendAnnotation());
    EXPECT_EQ(replacement, annotation->contentLayer());

    graph->setLegend(nullptr);
    EXPECT_EQ(nullptr, graph->legendAnnotation());
    EXPECT_TRUE(graph->annotations().empty());
    graph->setLegend(legend);
    ASSERT_NE(nullptr, graph->legendAnnotation());
    // Once the legend has been cleared, setting one again builds a fresh annotation instead of
    // restoring the old one.
    EXPECT_NE(annotation, graph->legendAnnotation()) << "a new annotation";
}

// Maps each rect anchor to its content anchor point, with x running 0, 0.5, 1 from left to right
// and y running 0, 0.5, 1 from bottom to top.
TEST_F(ChartGraphTest, TheContentAnchorOfEachRectAnchor)
{
    const struct {
        ChartRectAnchor anchor;
        CGPoint point;
    } cases[] = {
        {ChartRectAnchorBottomLeft, {0, 0}}, {ChartRectAnchorBottom, {0.5, 0}},   {ChartRectAnchorBottomRight, {1, 0}},
        {ChartRectAnchorLeft, {0, 0.5}},     {ChartRectAnchorRight, {1, 0.5}},    {ChartRectAnchorTopLeft, {0, 1}},
        {ChartRectAnchorTop, {0.5, 1}},      {ChartRectAnchorTopRight, {1, 1}},   {ChartRectAnchorCenter, {0.5, 0.5}},
        {ChartRectAnchor(9), {0, 0}},        {ChartRectAnchor(-1), {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.point, ChartGraph::contentAnchorForRectAnchor(c.anchor)) << "case " << c.anchor;
    // The displacement keys mark the graph for redisplay, while a title change does not.
    EXPECT_TRUE(ChartGraph::needsDisplayForKey("titleDisplacement"));
    EXPECT_TRUE(ChartGraph::needsDisplayForKey("legendDisplacement"));
    EXPECT_FALSE(ChartGraph::needsDisplayForKey("title"));
}

// A padding change marks the axes for redisplay only when the value really changes. A new plot
// area frame takes over the back references from the old one.
TEST_F(ChartGraphTest, APaddingChangeRedisplaysTheAxesAndTheFrameIsReplacedWithItsBackReferences)
{
    graph->layoutAndRenderInContext(bitmap(200, 150));
    displayAll(*graph);
    auto x = graph->testAxis(ChartCoordinateX);
    ASSERT_FALSE(x->needsDisplay());
    graph->setPaddingLeft(20);
    // The left padding is already 20, so setting 20 again leaves the axis unmarked.
    EXPECT_FALSE(x->needsDisplay()) << "an unchanged padding";
    graph->setPaddingLeft(30);
    EXPECT_TRUE(x->needsDisplay());

    auto oldFrame = graph->plotAreaFrame();
    auto newFrame = std::make_shared<ChartPlotAreaFrame>(CGRectMake(0, 0, 10, 10));
    // The old frame is detached from both the graph and the layer tree; the new frame and its plot
    // area point back at the graph.
    graph->setPlotAreaFrame(newFrame);
    EXPECT_EQ(nullptr, oldFrame->graph());
    EXPECT_EQ(nullptr, oldFrame->superlayer());
    EXPECT_EQ(graph, newFrame->graph());
    EXPECT_EQ(graph, newFrame->plotArea()->graph());
    EXPECT_EQ(graph.get(), newFrame->superlayer());
    // The axis set is read through the frame's plot area, so a bare new frame leaves the graph
    // without one.
    EXPECT_EQ(nullptr, graph->axisSet()) << "the new frame's plot area has no axis set";
}

class CountingTheme : public ChartTheme {
public:
    // Records the graph the theme was applied to.
    ChartGraph* applied = nullptr;
    void applyThemeToGraph(ChartGraph* graph) override { applied = graph; }
};

TEST_F(ChartGraphTest, ApplyingAThemeHandsTheGraphToIt)
{
    CountingTheme theme;
    graph->applyTheme(theme);
    EXPECT_EQ(graph.get(), theme.applied);
}

// Rendering reloads plot data and relabels the axes before drawing. The range is set before the
// plot is added, so the x axis is already marked for relabel.
TEST_F(ChartGraphTest, LayoutAndRenderReloadsThePlotsAndRelabelsTheAxesFirst)
{
    auto x = graph->testAxis(ChartCoordinateX);
    graph->testPlotSpace()->setRange(ChartCoordinateX, "0", "3");
    auto plot = std::make_shared<TestPlot>();
    graph->addPlot(plot);
    plot->setDataNeedsReloading();
    ASSERT_TRUE(x->needsRelabel());
    graph->layoutAndRenderInContext(bitmap(200, 150));
    EXPECT_FALSE(plot->dataNeedsReloading());
    EXPECT_FALSE(x->needsRelabel());
    // A range with location 0 and length 3 yields labels at 0, 1, 2 and 3, so four in all.
    EXPECT_EQ(4u, x->axisLabels().size()) << "0, 1, 2, 3";
}

// Sets state on the graph, its frame, plot area, plot space and axes, then checks that a keyed
// archive round trip restores all of it. It also checks that the decoded axes are wired to the
// decoded plot space and plot area.
TEST_F(ChartGraphTest, AGraphArchivedAndDecodedKeepsItsFramePlotAreaAxesLabelsAndTitle)
{
    graph->testPlotSpace()->setRange(ChartCoordinateX, "0", "2");
    graph->setTitle("Reps");
    graph->setTitleDisplacement(CGPointMake(1, 2));
    graph->setLegendAnchor(ChartRectAnchorRight);
    graph->plotAreaFrame()->setCornerRadius(6);
    graph->plotAreaFrame()->plotArea()->setFill(ChartFill::fillWithColor(ChartColor::redColor()));
    graph->plotAreaFrame()->plotArea()->setTopDownLayerOrder(
        ChartPlotArea::LayerOrder{ChartGraphLayerTypePlots, ChartGraphLayerTypeAxisLabels});
    graph->testAxis(ChartCoordinateY)->setTitle("Count");
    // Rendering before archiving makes the axes build their labels, so that the labels take part
    // in the archive.
    graph->layoutAndRenderInContext(bitmap(200, 150));

    NSError error;
    auto decoded = archivedAndDecoded<TestGraph>(graph, &error);
    ASSERT_NE(nullptr, decoded) << error.localizedDescription();
    EXPECT_EQ(std::optional<std::string>("Reps"), decoded->title());
    EXPECT_EQ(CGPointMake(1, 2), decoded->titleDisplacement());
    EXPECT_EQ(ChartRectAnchorRight, decoded->legendAnchor());
    ASSERT_NE(nullptr, decoded->titleAnnotation());
    ASSERT_NE(nullptr, decoded->plotAreaFrame());
    EXPECT_EQ(6.0, decoded->plotAreaFrame()->cornerRadius());
    auto plotArea = decoded->plotAreaFrame()->plotArea();
    ASSERT_NE(nullptr, plotArea);
    EXPECT_NE(nullptr, plotArea->fill());
    EXPECT_EQ((ChartPlotArea::LayerOrder{ChartGraphLayerTypePlots, ChartGraphLayerTypeAxisLabels}), plotArea->topDownLayerOrder());
    ASSERT_EQ(1u, decoded->plotSpaces().size());
    ASSERT_NE(nullptr, decoded->axisSet());
    ASSERT_EQ(2u, decoded->axisSet()->axes().size());
    auto x = decoded->axisSet()->axisForCoordinate(ChartCoordinateX, 0);
    auto y = decoded->axisSet()->axisForCoordinate(ChartCoordinateY, 0);
    EXPECT_EQ(decoded->plotSpaces()[0], x->plotSpace());
    EXPECT_EQ(plotArea, x->plotArea());
    // The range of location 0 and length 2 gives labels at 0, 1 and 2.
    EXPECT_EQ(3u, x->axisLabels().size());
    EXPECT_EQ(std::optional<std::string>("Count"), y->title());
    ASSERT_TRUE(y->hasAxisTitle());
    // The decoded labels' layers are in the decoded label group.
    ASSERT_NE(nullptr, plotArea->axisLabelGroup());
    // Each decoded label's layer is a sublayer of the decoded plot area's label group, not left
    // detached.
    for (const auto& label : x->axisLabels()) EXPECT_EQ(static_cast<CALayer*>(plotArea->axisLabelGroup().get()), label->contentLayer()->superlayer());
    EXPECT_EQ(static_cast<CALayer*>(plotArea->axisTitleGroup().get()), y->axisTitle()->contentLayer()->superlayer());
}

}  // namespace
