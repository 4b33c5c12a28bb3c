/*
 * Checks that the shared reference XY graph from makeGraph draws to match stored reference images
 * in several forms: hosted in a window (layered, then collapsed), rendered straight from its
 * layer, with a logarithmic y axis, with a reversed x range, with a constrained y axis and with an
 * annotation that follows a data point. Each test builds its own graph, which makeGraph lays out
 * before returning, then changes plot-space or axis settings and compares the result.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "framework/Source/ChartAnnotationHostLayer.h"
#include "framework/Source/ChartConstraints.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/iPhoneOnly/ChartGraphHostingView.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartXYGraphSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;
using namespace chart_xy_scene;

class ChartXYGraphDrawingTest : public ChartStyleTest {
protected:
    // The base setup runs first, then the screen scale is forced to 1 so every render matches the
    // 750 x 600 reference size.
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        MainScreen::setScale(1);   // references of one pixel per point
    }

    // Renders the graph's layer tree to one image, without any window or hosting view.
    static CGImageRef imageOfGraph(ChartXYGraph& graph)
    {
        return ChartPlatformSpecificLayerExtensions::imageOfLayer(graph)->CGImage();
    }
};

TEST_F(ChartXYGraphDrawingTest, TheGraphDrawsAlikeLayeredCollapsedAndAsAnImage)
{
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 750, 600));
    window->makeKeyAndVisible();
    // The hosting view fills the 750 x 600 window, so a window snapshot shows the graph and
    // nothing else.
    auto view = std::make_shared<ChartGraphHostingView>(CGRectMake(0, 0, 750, 600));
    window->addSubview(view);
    auto graph = makeGraph();
    view->setHostedGraph(graph);

    // The window composites the layers' backing images, in which a line that falls exactly between two
    // pixels may round to the other one: a pixel row here and there.
    EXPECT_TRUE(matchesReferenceImage(UIWindowSnapshot::imageOfWindow(*window, 1)->CGImage(), "framework/xygraph.png",
                                      10, 0.01))
        << "layered";
    view->setCollapsesLayers(true);
    // With collapsed layers the whole graph is drawn as a single image, so the snapshot is
    // compared without the extra tolerance arguments that the layered check needs.
    EXPECT_TRUE(matchesReferenceImage(UIWindowSnapshot::imageOfWindow(*window, 1)->CGImage(), "framework/xygraph.png"))
        << "collapsed";
    EXPECT_TRUE(matchesReferenceImage(imageOfGraph(*graph), "framework/xygraph.png")) << "image of the layer";
}

TEST_F(ChartXYGraphDrawingTest, ALogarithmicYAxisAndAReversedXRange)
{
    // With logarithmicY, makeGraph sets y from 1 to 1000 (location 1, length 999).
    auto logarithmic = makeGraph(CGRectMake(0, 0, 750, 600), true);
    EXPECT_TRUE(matchesReferenceImage(imageOfGraph(*logarithmic), "framework/xygraph-log.png"));

    auto reversed = makeGraph();
    // A location of 10 with a length of -12 spans the same -2 to 10 as the default, but drawn from
    // 10 on the left down to -2 on the right.
    std::static_pointer_cast<ChartXYPlotSpace>(reversed->defaultPlotSpace())->setXRange(range(10, -12));
    EXPECT_TRUE(matchesReferenceImage(imageOfGraph(*reversed), "framework/xygraph-reversed.png"));
}

TEST_F(ChartXYGraphDrawingTest, AConstrainedYAxisStaysAtTheLeftEdgeWhenTheXRangeMoves)
{
    auto graph = makeGraph();
    auto y = std::static_pointer_cast<ChartXYAxisSet>(graph->axisSet())->yAxis();
    y->setAxisConstraints(ChartConstraints::constraintWithLowerOffset(0));
    // Location 3 and length 12 put the x range at 3 to 15, so x = 0, where the y axis would
    // otherwise cross, lies left of the plot area.
    std::static_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace())->setXRange(range(3, 12));
    // The axis layers span the plot-area frame; the plot area's left edge is where the axis stays.
    const CGPoint leftEdge = y->convertPointFromLayer(CGPointZero, graph->plotAreaFrame()->plotArea().get());
    EXPECT_EQ(y->viewPointForCoordinateDecimalNumber(ChartDecimalFromInteger(10)).x, leftEdge.x);
    EXPECT_TRUE(matchesReferenceImage(imageOfGraph(*graph), "framework/xygraph-constrained.png"));
}

TEST_F(ChartXYGraphDrawingTest, AnAnnotationFollowsItsDataPointWhenTheRangeMoves)
{
    auto graph = makeGraph();
    auto space = std::static_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace());
    auto plotArea = graph->plotAreaFrame()->plotArea();
    auto label = std::make_shared<ChartTextLayer>(std::string("best day"), text(14, ChartColor::redColor()));
    auto annotation = std::make_shared<ChartPlotSpaceAnnotation>(
        space, ChartPlotSpaceAnnotation::PlotPoint{NSNumber::numberWithInt(5), NSNumber::numberWithInt(20)});
    annotation->setContentLayer(label);
    // Anchor (0.5, 0) puts the label's bottom centre on the data point, and the displacement lifts
    // it 4 points, which matches the p.y + 4 in expectedPosition.
    annotation->setContentAnchorPoint({0.5, 0});
    annotation->setDisplacement({0, 4});
    plotArea->addAnnotation(annotation);

    // The lambda recomputes from the plot space's current ranges, so after the range change it
    // gives the new position.
    auto expectedPosition = [&] {
        NSDecimal point[2] = {ChartDecimalFromInteger(5), ChartDecimalFromInteger(20)};
        const CGPoint p = space->plotAreaViewPointForPlotPoint(point, 2);
        return CGPointMake(p.x, p.y + 4);
    };
    // Pixel alignment moves the label by less than a pixel.
    auto near = [](CGPoint a, CGPoint b) { return std::fabs(a.x - b.x) <= 1 && std::fabs(a.y - b.y) <= 1; };
    graph->layoutIfNeeded();
    EXPECT_TRUE(near(label->position(), expectedPosition()));
    EXPECT_TRUE(matchesReferenceImage(imageOfGraph(*graph), "framework/xygraph-annotation.png"));

    // With x from 2 to 14, the point at x = 5 moves from 7/12 to 3/12 of the plot width from the
    // left.
    space->setXRange(range(2, 12));
    EXPECT_FALSE(near(label->position(), expectedPosition()));   // it moves at the next layout
    graph->layoutIfNeeded();
    EXPECT_TRUE(near(label->position(), expectedPosition()));
    EXPECT_TRUE(matchesReferenceImage(imageOfGraph(*graph), "framework/xygraph-annotation-moved.png"));
}

}  // namespace
