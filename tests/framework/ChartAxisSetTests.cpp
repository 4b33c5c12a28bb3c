/*
 * Checks two behaviours of ChartAxisSet. First, it looks up an axis by coordinate and by index,
 * counting in list order. Second, it swaps a whole axis list, detaching the old axes from layer
 * tree, plot area and graph while attaching the new ones. The axisOf helper builds a named
 * TestAxis for either test, and the second test also checks that the set's border style and
 * relabel request reach the plot area and the axes.
 */
#include "framework/Source/ChartAxisSet.h"

#include <memory>

#include <gtest/gtest.h>

#include "framework/Source/ChartLineStyle.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartGraphSupport.h"

namespace {

using namespace chart_test;

class ChartAxisSetTest : public ChartStyleTest {};

// Sets the coordinate before returning so the set can sort the axis under X or Y; the name only
// tells axes apart.
std::shared_ptr<TestAxis> axisOf(ChartCoordinate coordinate, const char* name)
{
    auto axis = std::make_shared<TestAxis>();
    axis->setCoordinate(coordinate);
    axis->name = name;
    return axis;
}

TEST_F(ChartAxisSetTest, AnAxisIsFoundByCoordinateAndIndexInListOrder)
{
    ChartAxisSet set;
    // An empty set answers null for any lookup instead of failing.
    EXPECT_EQ(nullptr, set.axisForCoordinate(ChartCoordinateY, 0)) << "no axes";
    auto x = axisOf(ChartCoordinateX, "x");
    auto left = axisOf(ChartCoordinateY, "left");
    auto right = axisOf(ChartCoordinateY, "right");
    // The index counts only axes of the asked coordinate in list order, skipping the X axis: Y
    // index 1 gives right although it sits third in the list, and Y index 2 runs past both Y axes
    // and gives null.
    set.setAxes({left, x, right});
    const struct {
        ChartCoordinate coordinate;
        uint64_t index;
        std::shared_ptr<TestAxis> axis;
    } cases[] = {{ChartCoordinateY, 0, left}, {ChartCoordinateY, 1, right}, {ChartCoordinateY, 2, nullptr},
                 {ChartCoordinateX, 0, x},    {ChartCoordinateX, 1, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(c.axis, set.axisForCoordinate(c.coordinate, c.index)) << "case " << c.coordinate << " " << c.index;
}

TEST_F(ChartAxisSetTest, NewAxesReplaceTheOldOnesWhichAreDetachedCompletely)
{
    // A TestGraph starts with its own axis set and test axes, so oldX is already attached when the
    // list is replaced.
    auto graph = ChartGraph::create<TestGraph>(CGRectMake(0, 0, 100, 100));
    auto set = graph->axisSet();
    auto oldX = graph->testAxis(ChartCoordinateX);
    auto newAxis = axisOf(ChartCoordinateX, "new");
    set->setAxes({newAxis});
    EXPECT_EQ(nullptr, oldX->superlayer());
    EXPECT_EQ(nullptr, oldX->plotArea());
    EXPECT_EQ(nullptr, oldX->graph());
    // A new axis hangs as a sublayer of the set itself and takes the set's plot area and graph.
    EXPECT_EQ(set.get(), newAxis->superlayer());
    EXPECT_EQ(graph->plotAreaFrame()->plotArea(), newAxis->plotArea());
    EXPECT_EQ(graph, newAxis->graph());

    // A set in no plot area gives its axes none, nor a graph.
    ChartAxisSet loose;
    auto looseAxis = axisOf(ChartCoordinateY, "loose");
    loose.setAxes({looseAxis});
    EXPECT_EQ(nullptr, looseAxis->plotArea());
    EXPECT_EQ(nullptr, looseAxis->graph());

    // The set's border style is handed to the plot area it sits in.
    set->setBorderLineStyle(ChartLineStyle::lineStyle());
    EXPECT_NE(nullptr, graph->plotAreaFrame()->plotArea()->borderLineStyle()) << "the plot area's border is the set's";
    // relabelAxes marks every axis in the set for both relabel and layout at once.
    set->relabelAxes();
    EXPECT_TRUE(newAxis->needsRelabel());
    EXPECT_TRUE(newAxis->needsLayout());
}

}  // namespace
