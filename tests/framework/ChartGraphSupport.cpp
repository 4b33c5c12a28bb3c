/*
 * Registers the test plot space, axis, axis set and graph classes under their names so archives
 * that contain them can be decoded. It also gives the simple geometry those test classes use.
 * TestPlotSpace maps each coordinate linearly from its plot range onto the plot area's bounds.
 * TestAxis places a location by filling the other coordinate with that range's start and asking
 * its plot space. TestGraph builds a TestAxisSet whose x and y axes both use the graph's default
 * plot space.
 */
#include "tests/framework/ChartGraphSupport.h"

#include "platform/foundation/NSCoder.h"

namespace chart_test {

namespace {

// These registrars are built during static initialization, before any test decodes an archive
// holding these classes.
const NSCodingRegistrar<TestPlotSpace> plotSpaceRegistrar("TestPlotSpace");
const NSCodingRegistrar<TestAxis> axisRegistrar("TestAxis");
const NSCodingRegistrar<TestAxisSet> axisSetRegistrar("TestAxisSet");
const NSCodingRegistrar<TestGraph> graphRegistrar("TestGraph");

NSDecimal decimalFrom(const char* text)
{
    NSDecimal d;
    NSDecimalFromString(text, &d);
    return d;
}

// Where `location` falls along [0, length] of a view for the range; the range's location maps to 0.
CGFloat along(const ChartPlotRange* range, NSDecimal location, CGFloat length)
{
    // A missing range or one of zero length maps to 0 rather than dividing by zero. For example,
    // range 0 to 4 with location 1 over a length of 200 gives 1 / 4 * 200 = 50.
    if (!range || range->lengthDouble() == 0.0) return 0.0;
    return (ChartDecimalDoubleValue(location) - range->locationDouble()) / range->lengthDouble() * length;
}

}  // namespace

void TestPlotSpace::setRange(ChartCoordinate coordinate, const char* location, const char* length)
{
    setPlotRange(ChartPlotRange::plotRangeWithLocation(decimalFrom(location), decimalFrom(length)), coordinate);
}

CGPoint TestPlotSpace::plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint, uint64_t count)
{
    // The coordinate count is checked before plotPoint[0] and plotPoint[1] are read.
    checkNumberOfCoordinates(count);
    auto graph = this->graph();
    // If there is no graph, frame or plot area, the rect is zero, so both results come out as 0.
    const CGRect area = graph && graph->plotAreaFrame() && graph->plotAreaFrame()->plotArea()
                            ? graph->plotAreaFrame()->plotArea()->bounds()
                            : CGRectZero;
    return CGPointMake(along(xRange_.get(), plotPoint[0], area.size.width), along(yRange_.get(), plotPoint[1], area.size.height));
}

CGPoint TestAxis::viewPointForCoordinateDecimalNumber(NSDecimal location) const
{
    if (!plotSpace()) return CGPointZero;
    NSDecimal point[2] = {ChartDecimalFromInteger(0), ChartDecimalFromInteger(0)};
    auto x = plotSpace()->plotRangeForCoordinate(ChartCoordinateX);
    auto y = plotSpace()->plotRangeForCoordinate(ChartCoordinateY);
    // The other coordinate takes its range's start, which maps to 0; with no range it stays at
    // decimal zero.
    point[0] = x ? x->location() : point[0];
    point[1] = y ? y->location() : point[1];
    point[coordinate() == ChartCoordinateX ? 0 : 1] = location;
    return plotSpace()->plotAreaViewPointForPlotPoint(point, 2);
}

NSDecimal TestAxis::defaultTitleLocation() const
{
    auto range = plotSpace() ? plotSpace()->plotRangeForCoordinate(coordinate()) : nullptr;
    // NSDecimalNotANumber is the answer when there is no plot space or no range for this axis's
    // coordinate.
    return range ? range->midPoint() : NSDecimalNotANumber();
}

TestAxisSet::TestAxisSet(CGRect frame, bool withAxes) : ChartAxisSet(frame)
{
    // Without axes the set is left empty.
    if (!withAxes) return;
    auto x = std::make_shared<TestAxis>(frame);
    x->name = "x";
    // Both axes point their ticks to the negative side; only y changes its coordinate from the
    // default.
    x->setTickDirection(ChartSignNegative);
    auto y = std::make_shared<TestAxis>(frame);
    y->name = "y";
    y->setCoordinate(ChartCoordinateY);
    y->setTickDirection(ChartSignNegative);
    setAxes({x, y});
}

std::shared_ptr<ChartAxisSet> TestGraph::newAxisSet()
{
    auto set = std::make_shared<TestAxisSet>(bounds());
    // Each new axis is tied to the graph's default plot space, so its labels are placed through
    // TestPlotSpace.
    for (const auto& axis : set->axes()) axis->setPlotSpace(defaultPlotSpace());
    return set;
}

}  // namespace chart_test
