#include "framework/Source/ChartGraph.h"

#include <memory>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartGraphSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

class ChartGraphDrawingTest : public ChartStyleTest {};

std::shared_ptr<ChartTextStyle> textOf(const char* font, CGFloat size, std::shared_ptr<ChartColor> color)
{
    auto style = ChartMutableTextStyle::textStyle();
    style->setFontName(font);
    style->setFontSize(size);
    style->setColor(std::move(color));
    return style;
}

// A graph of 240 x 160 on white: a bold title over a pale, rounded, dark-bordered frame whose plot area
// is light blue; the x axis labels 0 to 4 along the plot area's bottom edge, below it; the y axis shows
// no labels.
TEST_F(ChartGraphDrawingTest, AGraphDrawsItsTitleFramePlotAreaAndAxisLabels)
{
    auto graph = ChartGraph::create<TestGraph>(CGRectMake(0, 0, 240, 160));
    graph->setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
    graph->setPaddingTop(28);
    graph->setTitleTextStyle(textOf("DejaVuSans-Bold", 14, ChartColor::colorWithComponentRed(0.1, 0.2, 0.5, 1)));
    graph->setTitle("Reps per day");
    graph->setTitleDisplacement(CGPointMake(0, 4));
    // The title sits above the frame, inside the graph's top padding.
    graph->setTitlePlotAreaFrameAnchor(ChartRectAnchorTop);
    graph->titleAnnotation()->setContentAnchorPoint(CGPointMake(0.5, 0));

    auto frame = graph->plotAreaFrame();
    auto border = ChartMutableLineStyle::lineStyle();
    border->setLineWidth(2);
    border->setLineColor(ChartColor::colorWithComponentRed(0.2, 0.2, 0.2, 1));
    frame->setBorderLineStyle(border);
    frame->setCornerRadius(10);
    frame->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(1, 0.97, 0.88, 1)));
    frame->setPaddingLeft(12);
    frame->setPaddingRight(12);
    frame->setPaddingTop(10);
    frame->setPaddingBottom(26);
    frame->plotArea()->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.8, 0.9, 1, 1)));

    graph->testPlotSpace()->setRange(ChartCoordinateX, "0", "4");
    auto x = graph->testAxis(ChartCoordinateX);
    x->setLabelTextStyle(textOf("DejaVuSans", 11, ChartColor::blackColor()));
    graph->testAxis(ChartCoordinateY)->setLabelingPolicy(ChartAxisLabelingPolicyNone);

    CGContextRef context = bitmap(240, 160);
    // The frame masks to its border, so its border layer sets its place in its own layout: the title,
    // placed against the frame, follows it there in the same layout.
    graph->layoutAndRenderInContext(context);
    ASSERT_EQ(5u, x->axisLabels().size());

    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/graph.png", 16, 0.01));
}

}  // namespace
