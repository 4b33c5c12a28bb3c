/*
 * Checks how ChartGraphHostingView hosts a graph: its starting state, how the hosted graph's frame
 * and back-reference follow the view, the collapsed mode that draws the graph into the view's own
 * layer, touch routing to the plot space in both modes, pinch scaling, and archiving. The fixture
 * puts a 300 by 200 view at y 100 in a key window and makes a small XY graph that each test can
 * host. TouchLog is a plot-space delegate that records the touch events it receives, and ScaleLog
 * is a plot space that records pinch steps instead of scaling. Touches are synthesized with
 * UITouchInput in window coordinates.
 */
#include "framework/iPhoneOnly/ChartGraphHostingView.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotSpaceDelegate.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "tests/framework/ChartDrawingSupport.h"

namespace {

using namespace chart_test;

// Notes the touches that reach a plot space, with their points in the graph's coordinates.
class TouchLog : public ChartPlotSpaceDelegate {
public:
    // Event names in the order they arrive; tests clear this between runs.
    std::vector<std::string> events;
    // The point passed with each down, dragged or up event, in graph coordinates.
    std::vector<CGPoint> points;
    // Where the plot space itself places each touch-down, in the plot area.
    std::vector<CGPoint> plotAreaPoints;

    std::optional<bool> plotSpaceShouldHandlePointingDeviceDownEventAtPoint(ChartPlotSpace* space, UIEvent* event,
                                                                             CGPoint p) override
    {
        // Asks the space for its own plot-area point for the same event, so the test can compare
        // it with a conversion done by hand.
        plotAreaPoints.push_back(space->plotAreaViewPointForEvent(event));
        return note("down", p);
    }
    std::optional<bool> plotSpaceShouldHandlePointingDeviceDraggedEventAtPoint(ChartPlotSpace*, UIEvent*, CGPoint p) override
    {
        return note("dragged", p);
    }
    std::optional<bool> plotSpaceShouldHandlePointingDeviceUpEventAtPoint(ChartPlotSpace*, UIEvent*, CGPoint p) override
    {
        return note("up", p);
    }
    std::optional<bool> plotSpaceShouldHandlePointingDeviceCancelledEvent(ChartPlotSpace*, UIEvent*) override
    {
        // A cancelled event has no point, so only its name is logged and points stays in step with
        // the other three event kinds.
        events.emplace_back("cancelled");
        return true;
    }

private:
    // Records the event name and point together and answers true.
    std::optional<bool> note(const char* what, CGPoint p)
    {
        events.emplace_back(what);
        points.push_back(p);
        return true;
    }
};

// An XY plot space that notes the pinch steps it is given.
class ScaleLog : public ChartXYPlotSpace {
public:
    std::vector<std::pair<CGFloat, CGPoint>> steps;
    // Records the scale and centre point and leaves the space's ranges unchanged.
    void scaleBy(CGFloat scale, CGPoint point) override { steps.emplace_back(scale, point); }
};

class ChartGraphHostingViewTest : public ChartStyleTest {
protected:
    void SetUp() override
    {
        // The base style setup runs before any view or window is made.
        ChartStyleTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        // The view sits 100 points down in the window, so window and view coordinates differ in y
        // by 100.
        view = std::make_shared<ChartGraphHostingView>(CGRectMake(0, 100, 300, 200));
        window->addSubview(view);
        // The graph starts at 10 by 10, so taking the view's size on hosting can be seen.
        graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 10, 10));
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<ChartGraphHostingView> view;
    std::shared_ptr<ChartXYGraph> graph;
};

bool isSublayerOf(const CALayer& layer, const CALayer& superlayer)
{
    // Compares the superlayer by pointer identity.
    return layer.superlayer() == &superlayer;
}

TEST_F(ChartGraphHostingViewTest, ANewViewFlipsItsSublayersAndIsClear)
{
    EXPECT_FALSE(view->hostedGraph());
    EXPECT_FALSE(view->collapsesLayers());
    EXPECT_TRUE(view->allowPinchScaling());
    ASSERT_TRUE(view->pinchGestureRecognizer());
    EXPECT_EQ(view->gestureRecognizers().size(), 1u);
    EXPECT_EQ(view->gestureRecognizers().front(), view->pinchGestureRecognizer());
    // The sublayer transform scales y by -1, so hosted layers are drawn flipped.
    EXPECT_TRUE(CATransform3DEqualToTransform(view->layer()->sublayerTransform(), CATransform3DMakeScale(1, -1, 1)));
    EXPECT_EQ(CGColorGetAlpha(view->backgroundColor()->CGColor()), 0.0);
    // The view's own layer is not a ChartLayer.
    EXPECT_FALSE(std::dynamic_pointer_cast<ChartLayer>(view->layer()));

    // Turning pinch scaling off removes the recognizer and leaves the view with no gesture
    // recognizers.
    view->setAllowPinchScaling(false);
    EXPECT_FALSE(view->pinchGestureRecognizer());
    EXPECT_TRUE(view->gestureRecognizers().empty());
}

TEST_F(ChartGraphHostingViewTest, AHostedGraphFollowsTheViewAndKnowsIt)
{
    view->setHostedGraph(graph);
    EXPECT_EQ(graph->hostingView(), view);
    EXPECT_TRUE(isSublayerOf(*graph, *view->layer()));
    // The graph takes the view's bounds, with origin zero, even though the view's frame starts at
    // y 100.
    EXPECT_EQ(graph->frame(), CGRectMake(0, 0, 300, 200));
    EXPECT_EQ(graph->contentsScale(), UIScreen::mainScreen()->scale());

    view->setFrame(CGRectMake(0, 0, 320, 240));
    EXPECT_EQ(graph->frame(), CGRectMake(0, 0, 320, 240));
    // Changing the bounds alone also resizes the graph.
    view->setBounds(CGRectMake(0, 0, 100, 50));
    EXPECT_EQ(graph->frame(), CGRectMake(0, 0, 100, 50));

    // Another graph takes its place; the old one no longer refers to the view.
    auto other = ChartGraph::create<ChartXYGraph>(CGRectZero);
    view->setHostedGraph(other);
    EXPECT_FALSE(graph->hostingView());
    EXPECT_FALSE(graph->superlayer());
    EXPECT_EQ(other->hostingView(), view);

    // A view that goes leaves no reference behind in a graph that lives on, and the plot space then
    // places events at the zero point.
    view->removeFromSuperview();
    // The view is removed from the window and then the test's reference to it is dropped.
    view.reset();
    EXPECT_FALSE(other->hostingView());
    EXPECT_FALSE(other->superlayer());
    // An event with no touches; with no hosting view the plot space answers the zero point for it.
    UIEvent event({}, 0);
    EXPECT_EQ(other->defaultPlotSpace()->plotAreaViewPointForEvent(&event), CGPointZero);
}

TEST_F(ChartGraphHostingViewTest, CollapsedModeDrawsTheGraphAndRedrawsOnItsNotification)
{
    view->setHostedGraph(graph);
    // Displays once first, so the needsDisplay checked next comes only from switching modes.
    window->layoutAndDisplayIfNeeded();
    // Collapsing takes the graph out of the layer tree and marks the view's layer to be drawn.
    view->setCollapsesLayers(true);
    EXPECT_FALSE(graph->superlayer());
    EXPECT_TRUE(view->layer()->needsDisplay());
    window->layoutAndDisplayIfNeeded();
    EXPECT_FALSE(view->layer()->needsDisplay());
    graph->plotAreaFrame()->setNeedsDisplay();   // posts the graph's redraw notification
    EXPECT_TRUE(view->layer()->needsDisplay());

    // Uncollapsing puts the graph back as a sublayer; after that a redraw inside the graph no
    // longer marks the view's layer.
    view->setCollapsesLayers(false);
    EXPECT_TRUE(isSublayerOf(*graph, *view->layer()));
    window->layoutAndDisplayIfNeeded();
    graph->plotAreaFrame()->setNeedsDisplay();
    EXPECT_FALSE(view->layer()->needsDisplay());
}

TEST_F(ChartGraphHostingViewTest, TouchesReachTheGraphInItsCoordinatesInBothModes)
{
    view->setHostedGraph(graph);
    auto log = std::make_shared<TouchLog>();
    graph->defaultPlotSpace()->setDelegate(log);
    view->setAllowPinchScaling(false);
    UITouchInput input(window);

    // The same gesture runs once in layered mode and once collapsed, and both must give the same
    // results.
    for (bool collapsed : {false, true}) {
        view->setCollapsesLayers(collapsed);
        log->events.clear();
        log->points.clear();
        // The view's top edge is the graph's top: y equal to the view's height.
        auto finger = input.down({30, 100});
        input.move(finger, {40, 150});
        input.up(finger);
        EXPECT_EQ(log->events, (std::vector<std::string>{"down", "dragged", "up"})) << "collapsed " << collapsed;
        // Window (30, 100) is view (30, 0), which the flip turns into graph (30, 200 - 0) = (30,
        // 200); window (40, 150) is view (40, 50), which becomes graph (40, 150).
        EXPECT_EQ(log->points, (std::vector<CGPoint>{{30, 200}, {40, 150}, {40, 150}})) << "collapsed " << collapsed;
        // The plot space finds the same point through the hosting view, in its plot area.
        const auto plotArea = graph->plotAreaFrame()->plotArea();
        EXPECT_EQ(log->plotAreaPoints.back(), graph->convertPointToLayer(CGPointMake(30, 200), plotArea.get()))
            << "collapsed " << collapsed;
    }

    // A second finger gives no down event; its moves and lifts are passed on.
    log->events.clear();
    auto first = input.down({30, 150});
    auto second = input.down({60, 150});
    input.move(second, {70, 150});
    input.up(second);
    input.up(first);
    // The first finger gives the down; the second finger's move and lift come next, then the first
    // finger's lift.
    EXPECT_EQ(log->events, (std::vector<std::string>{"down", "dragged", "up", "up"}));
}

TEST_F(ChartGraphHostingViewTest, APinchScalesTheInteractivePlotSpacesStepByStep)
{
    view->setHostedGraph(graph);
    auto interactive = std::make_shared<ScaleLog>();
    interactive->setAllowsUserInteraction(true);
    auto passive = std::make_shared<ScaleLog>();
    // The passive space is left non-interactive, so it must receive no steps.
    graph->addPlotSpace(passive);
    graph->addPlotSpace(interactive);
    UITouchInput input(window);

    // The fingers start 40 apart and then spread to 80 and to 120.
    auto fingers = input.down({{100, 200}, {140, 200}});   // 40 apart
    input.move({{fingers[0], {80, 200}}, {fingers[1], {160, 200}}});   // 80
    input.move({{fingers[0], {60, 200}}, {fingers[1], {180, 200}}});   // 120
    input.up(fingers);

    EXPECT_TRUE(passive->steps.empty());
    ASSERT_EQ(interactive->steps.size(), 3u);   // began, changed, ended
    CGFloat product = 1;
    for (const auto& [scale, point] : interactive->steps) product *= scale;
    // The recognizer's scale is set back to 1 after each step, so each step carries only the
    // change since the last one, and the product of the steps equals the overall ratio 120 / 40 =
    // 3.
    EXPECT_NEAR(product, 3.0, 1e-9);
    // The pinch's centre in the plot area: view (120, 100) is graph (120, 100), less the paddings.
    const auto plotArea = graph->plotAreaFrame()->plotArea();
    // The fingers' midpoint is window (120, 200), which is view (120, 100), and after the flip of
    // a 200-high view that is graph (120, 100).
    EXPECT_EQ(interactive->steps.back().second, graph->convertPointToLayer(CGPointMake(120, 100), plotArea.get()));
    EXPECT_EQ(view->pinchGestureRecognizer()->scale(), 1.0);

    // Without an interactive plot space the scale is still set back.
    interactive->setAllowsUserInteraction(false);
    view->pinchGestureRecognizer()->setScale(2.5);
    // The handler is called directly after the scale is set to 2.5; it must reset the scale to 1
    // and add no step, since no plot space is interactive now.
    view->handlePinchGesture(view->pinchGestureRecognizer().get());
    EXPECT_EQ(view->pinchGestureRecognizer()->scale(), 1.0);
    EXPECT_EQ(interactive->steps.size(), 3u);
}

TEST_F(ChartGraphHostingViewTest, AnArchiveKeepsTheModeTheGraphAndThePinchSwitch)
{
    view->setHostedGraph(graph);
    view->setCollapsesLayers(true);
    view->setAllowPinchScaling(false);
    Value archive = archiveOf(view);
    auto copy = decoded<ChartGraphHostingView>(archive);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->collapsesLayers());
    EXPECT_FALSE(copy->allowPinchScaling());
    ASSERT_TRUE(copy->hostedGraph());
    EXPECT_EQ(copy->hostedGraph()->hostingView(), copy);
    // The decoded view is in collapsed mode, so its graph is not attached as a sublayer.
    EXPECT_FALSE(copy->hostedGraph()->superlayer());   // attached as the decoded mode says

    // No pinch key: pinch scaling on.
    rootEntries(archive).asDictionary()->erase("ChartGraphHostingView.allowPinchScaling");
    auto withoutKey = decoded<ChartGraphHostingView>(archive);
    ASSERT_TRUE(withoutKey);
    EXPECT_TRUE(withoutKey->allowPinchScaling());
}

}  // namespace
