/*
 * Exercises ChartXYPlotSpace through its defaults, the sliding of a requested visible range into a
 * global range, the order in which a range change reaches observers, the delegate and the graph,
 * the static plot-to-view transforms, conversions without a plot area, fitting to plots and
 * archiving. Journal collects notifications and delegate calls in one ordered list of strings, so
 * a test checks a whole sequence of events with one comparison. Ranges are built with R from a
 * location and a length, and compared through text() as "{location, length}".
 */
#include "framework/Source/ChartXYPlotSpace.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpaceDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/framework/ChartPlotRangeSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

// Writes down, in one list, the notifications of a plot space and its graph and the delegate's calls.
class Journal : public ChartPlotSpaceDelegate {
public:
    // Every recorded event in arrival order: "mapping", "redraw", "will <coordinate> <range>" and
    // "did <coordinate>".
    std::vector<std::string> entries;
    // The range the delegate answers to "will change"; none: it does not answer.
    std::optional<std::shared_ptr<ChartPlotRange>> replacement;

    // Observes only notifications whose sender is the given space or graph. With a null graph no
    // redraw observer is added, so a test can record the space's events alone.
    Journal(const ChartXYPlotSpace& space, const ChartGraph* graph) : center_(NSNotificationCenter::defaultCenter())
    {
        // The lambda captures this, so the observation must be removed before the Journal goes,
        // which the destructor does.
        center_->addObserver(this, [this](const NSNotification&) { entries.emplace_back("mapping"); },
                             ChartPlotSpaceCoordinateMappingDidChangeNotification, static_cast<const ChartPlotSpace*>(&space));
        // A graph is optional; the fitting test passes null and so records only "mapping".
        if (graph)
            center_->addObserver(this, [this](const NSNotification&) { entries.emplace_back("redraw"); },
                                 ChartGraphNeedsRedrawNotification, static_cast<const ChartLayer*>(graph));
    }
    // Removes every observation made with this as observer, so no lambda writes into a destroyed
    // Journal.
    ~Journal() override { center_->removeObserver(this); }

    std::optional<std::shared_ptr<ChartPlotRange>> plotSpaceWillChangePlotRangeToForCoordinate(
        ChartPlotSpace*, const std::shared_ptr<ChartPlotRange>& newRange, ChartCoordinate coordinate) override
    {
        // The coordinate is written as a number: X shows as 0 and Y as 1 in the expected entries.
        entries.push_back("will " + std::to_string(coordinate) + " " + text(newRange));
        // An empty optional means no answer and the requested range is kept; an optional holding a
        // null pointer is an answer, which the delegate test uses to show that a null answer
        // changes nothing.
        return replacement;
    }
    void plotSpaceDidChangePlotRangeForCoordinate(ChartPlotSpace*, ChartCoordinate coordinate) override
    {
        entries.push_back("did " + std::to_string(coordinate));
    }

private:
    // Held so the destructor removes the observations from the same center that registered them.
    std::shared_ptr<NSNotificationCenter> center_;
};

using Entries = std::vector<std::string>;

class ChartXYPlotSpaceTest : public ChartStyleTest {};

TEST_F(ChartXYPlotSpaceTest, ANewPlotSpaceShowsTheUnitSquareLinearly)
{
    ChartXYPlotSpace space;
    EXPECT_EQ(space.numberOfCoordinates(), 2u);
    EXPECT_EQ(text(space.xRange()), "{0, 1}");
    EXPECT_EQ(text(space.yRange()), "{0, 1}");
    EXPECT_EQ(space.plotRangeForCoordinate(ChartCoordinateX), space.xRange());
    EXPECT_EQ(space.plotRangeForCoordinate(ChartCoordinateY), space.yRange());
    // Only two coordinates exist, so coordinate 2 has no range and a null pointer comes back.
    EXPECT_FALSE(space.plotRangeForCoordinate(ChartCoordinate(2)));
    EXPECT_FALSE(space.globalXRange());
    EXPECT_FALSE(space.globalYRange());
    EXPECT_EQ(space.scaleTypeForCoordinate(ChartCoordinateX), ChartScaleTypeLinear);
    // A coordinate the space does not have still reports a linear scale.
    EXPECT_EQ(space.scaleTypeForCoordinate(ChartCoordinate(7)), ChartScaleTypeLinear);
    EXPECT_FALSE(space.allowsMomentum());
    EXPECT_EQ(space.momentumAnimationCurve(), ChartAnimationCurveQuadraticOut);
    EXPECT_EQ(space.bounceAnimationCurve(), 24);
    EXPECT_EQ(space.momentumAcceleration(), 2000.0);
    EXPECT_EQ(space.bounceAcceleration(), 3000.0);
    EXPECT_TRUE(space.animations().empty());

    // Turns on momentum for both axes at once.
    space.setAllowsMomentum(true);
    EXPECT_TRUE(space.allowsMomentumX() && space.allowsMomentumY());
    space.setAllowsMomentumX(false);
    // allowsMomentum stays true while Y still allows it, so it reports whether either axis does.
    EXPECT_TRUE(space.allowsMomentum());
}

struct RangeCase {
    const char* name;
    // Null means no global range.
    std::shared_ptr<ChartPlotRange> global;
    bool momentum;
    std::shared_ptr<ChartPlotRange> requested;
    // The expected text of the range the space keeps.
    const char* stored;
};

TEST_F(ChartXYPlotSpaceTest, AVisibleRangeSlidesIntoTheGlobalRangeUnlessMomentumIsAllowed)
{
    // Worked case "past the end": {8, 4} ends at 12, beyond 10, so it slides left to start at 10 -
    // 4 = 6 and keeps its length. A range as long as the global one or longer becomes the global
    // range itself. With momentum, no case is constrained.
    const RangeCase cases[] = {
        {"no global range", nullptr, false, R("8", "4"), "{8, 4}"},
        {"past the end", R("0", "10"), false, R("8", "4"), "{6, 4}"},
        {"before the start", R("0", "10"), false, R("-3", "4"), "{0, 4}"},
        {"inside", R("0", "10"), false, R("2", "3"), "{2, 3}"},
        {"longer than the global range", R("0", "10"), false, R("-5", "20"), "{0, 10}"},
        {"as long as the global range", R("0", "10"), false, R("5", "10"), "{0, 10}"},
        {"with momentum", R("0", "10"), true, R("8", "4"), "{8, 4}"},
        {"with momentum, longer", R("0", "10"), true, R("-5", "20"), "{-5, 20}"},
    };
    // Each case runs on a fresh space for both X and Y, so the two axes are checked separately
    // under the same rules.
    for (const RangeCase& c : cases) {
        for (ChartCoordinate coordinate : {ChartCoordinateX, ChartCoordinateY}) {
            ChartXYPlotSpace space;
            space.setGlobalXRange(c.global);
            space.setGlobalYRange(c.global);
            space.setAllowsMomentum(c.momentum);
            space.setPlotRange(c.requested, coordinate);
            // The global range is set on both axes, so whichever coordinate is set is the one
            // constrained.
            EXPECT_EQ(text(space.plotRangeForCoordinate(coordinate)), c.stored) << "case " << c.name << " " << coordinate;
            // A copy is kept, not the caller's object.
            EXPECT_NE(space.plotRangeForCoordinate(coordinate), c.requested) << "case " << c.name;
        }
    }
}

TEST_F(ChartXYPlotSpaceTest, ARangeChangeIsAnnouncedToObserversThenTheDelegateThenTheGraph)
{
    auto graph = std::make_shared<ChartGraph>();
    auto space = std::make_shared<ChartXYPlotSpace>();
    space->setGraph(graph);
    // The Journal is made after setGraph so that the graph's own setup is not recorded.
    auto journal = std::make_shared<Journal>(*space, graph.get());
    space->setDelegate(journal);

    space->setXRange(R("0", "5"));
    // Order of one change: the delegate is asked, the mapping notification is posted, the delegate
    // is told, then the graph is asked to redraw.
    EXPECT_EQ(journal->entries, (Entries{"will 0 {0, 5}", "mapping", "did 0", "redraw"}));

    // The same range again: nothing is asked or posted.
    journal->entries.clear();
    // Equality is by value: a new object with the same location and length counts as no change.
    space->setXRange(R("0", "5"));
    EXPECT_TRUE(journal->entries.empty());

    // The delegate sees the range after the global range has moved it, and its answer is what is kept.
    space->setGlobalYRange(R("0", "10"));
    journal->entries.clear();
    journal->replacement = R("1", "2");
    // With the global Y range 0..10, {9, 4} slides to {6, 4} before the delegate sees it; the
    // delegate then answers {1, 2}, which is stored.
    space->setYRange(R("9", "4"));
    EXPECT_EQ(journal->entries, (Entries{"will 1 {6, 4}", "mapping", "did 1", "redraw"}));
    EXPECT_EQ(text(space->yRange()), "{1, 2}");

    // An answer equal to the current range suppresses the change; a null answer changes nothing.
    for (auto answer : {R("1", "2"), std::shared_ptr<ChartPlotRange>()}) {
        journal->entries.clear();
        journal->replacement = answer;
        space->setYRange(R("3", "3"));
        // The delegate is still asked, but neither answer leads to a mapping, did or redraw entry.
        EXPECT_EQ(journal->entries, (Entries{"will 1 {3, 3}"})) << text(answer);
        EXPECT_EQ(text(space->yRange()), "{1, 2}");
    }

    // Without a graph there is no redraw.
    journal->replacement.reset();
    // Detaching the graph stops redraw requests for the space, though the Journal still observes
    // the old graph.
    space->setGraph(nullptr);
    journal->entries.clear();
    space->setXRange(R("0", "6"));
    EXPECT_EQ(journal->entries, (Entries{"will 0 {0, 6}", "mapping", "did 0"}));

    // A null range is refused with the precondition message, and the stored range is left as it
    // was.
    EXPECT_TRUE(raisesException([&] { space->setXRange(nullptr); }, NSInternalInconsistencyException,
                                "Invalid parameter not satisfying: range"));
    EXPECT_EQ(text(space->xRange()), "{0, 6}");
}

TEST_F(ChartXYPlotSpaceTest, AGlobalRangeAppliesAtOnceThroughTheRangeSetter)
{
    auto graph = std::make_shared<ChartGraph>();
    auto space = std::make_shared<ChartXYPlotSpace>();
    space->setGraph(graph);
    space->setXRange(R("8", "4"));
    // Made after the first setXRange, so only what the global range does is recorded. No delegate
    // is set here, so no will or did entries can appear.
    Journal journal(*space, graph.get());

    // The stored {8, 4} ends at 12, so the new global range 0..10 moves it at once to {6, 4}.
    space->setGlobalXRange(R("0", "10"));
    EXPECT_EQ(text(space->globalXRange()), "{0, 10}");
    EXPECT_EQ(text(space->xRange()), "{6, 4}");
    EXPECT_EQ(journal.entries, (Entries{"mapping", "redraw"}));

    journal.entries.clear();
    space->setGlobalXRange(R("0", "10"));   // equal: nothing
    // {6, 4} lies within 0..20, so the visible range does not change and nothing is posted, though
    // the global range itself is replaced.
    space->setGlobalXRange(R("0", "20"));   // the visible range fits already: nothing posted
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_EQ(text(space->globalXRange()), "{0, 20}");
    // Removing the global range leaves the visible range as it is and posts nothing.
    space->setGlobalXRange(nullptr);
    EXPECT_FALSE(space->globalXRange());
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(ChartXYPlotSpaceTest, AScaleTypeChangePostsWithoutAskingTheDelegate)
{
    auto graph = std::make_shared<ChartGraph>();
    auto space = std::make_shared<ChartXYPlotSpace>();
    space->setGraph(graph);
    auto journal = std::make_shared<Journal>(*space, graph.get());
    space->setDelegate(journal);

    // Linear is already the X scale, so setting it again posts nothing.
    space->setXScaleType(ChartScaleTypeLinear);
    EXPECT_TRUE(journal->entries.empty());
    // A real change posts mapping and redraw, but the Journal records no will or did, so the
    // delegate is not consulted for scale types.
    space->setScaleType(ChartScaleTypeLog, ChartCoordinateY);
    EXPECT_EQ(space->yScaleType(), ChartScaleTypeLog);
    EXPECT_EQ(journal->entries, (Entries{"mapping", "redraw"}));
    journal->entries.clear();
    // Coordinate 2 does not exist; the call is ignored, posts nothing and changes no other axis's
    // scale.
    space->setScaleType(ChartScaleTypeLog, ChartCoordinate(2));
    EXPECT_TRUE(journal->entries.empty());
    EXPECT_EQ(space->xScaleType(), ChartScaleTypeLinear);
}

struct ConstrainCase {
    const char* name;
    std::shared_ptr<ChartPlotRange> range;
    std::shared_ptr<ChartPlotRange> global;
    // Expected text; "none" is what text() gives for a null range.
    const char* result;
};

TEST_F(ChartXYPlotSpaceTest, ConstrainingKeepsTheLengthAndSlidesTheWindow)
{
    // Worked case "reversed window": {12, -4} covers 8..12, whose end lies beyond 10, so it slides
    // to cover 6..10 and keeps its direction, giving location 10 and length -4.
    const ConstrainCase cases[] = {
        {"no global range", R("8", "4"), nullptr, "{8, 4}"},
        {"no range", nullptr, R("0", "10"), "none"},
        {"end beyond", R("8", "4"), R("0", "10"), "{6, 4}"},
        {"location before", R("-2", "4"), R("0", "10"), "{0, 4}"},
        {"longer", R("-5", "20"), R("0", "10"), "{0, 10}"},
        {"inside", R("1", "2"), R("0", "10"), "{1, 2}"},
        {"reversed window in a forward range", R("12", "-4"), R("0", "10"), "{10, -4}"},
    };
    // constrainRange is static, so it is called here without a plot space.
    for (const ConstrainCase& c : cases)
        EXPECT_EQ(text(ChartXYPlotSpace::constrainRange(c.range, c.global)), c.result) << "case " << c.name;
    // No global range gives the very range back; a longer range gives a copy of the global one.
    auto range = R("1", "1");
    auto global = R("0", "0.5");
    // With no global range the identical pointer comes back, not a copy.
    EXPECT_EQ(ChartXYPlotSpace::constrainRange(range, nullptr), range);
    // The range's length 1 exceeds the global length 0.5, so the result has the global range's
    // values but is a distinct object.
    EXPECT_NE(ChartXYPlotSpace::constrainRange(range, global), global);
}

struct TransformCase {
    const char* name;
    // Deferred in a std::function so each computation runs inside the loop, where its case name is
    // attached to a failure.
    std::function<double()> compute;
    double expected;
};

TEST_F(ChartXYPlotSpaceTest, TheTransformsMapAlongOneCoordinate)
{
    using XY = ChartXYPlotSpace;
    const auto linear = R("0", "10");
    const auto reversed = R("10", "-10");
    // Reversed and below zero: its location (-2) is its maximum, not its minimum (-8).
    const auto downward = R("-2", "-6");
    const auto log = R("1", "99");
    const auto empty = R("5", "0");
    const auto crossing = R("-1", "11");
    // Linear plot to view is (value - location) / length * view length: 2.5 on {0, 10} over 200
    // gives 50; on {10, -10} (2.5 - 10) / -10 * 200 = 150; on {-2, -6} over 120 (-5 + 2) / -6 *
    // 120 = 60. Values are not clamped, so 15 gives 300. Log 10 on {1, 99} over 300 gives
    // log10(10) / log10(100) * 300 = 150. A zero length, a missing range, a value at or below
    // zero, or a log range through zero all give 0. The view-to-plot cases run these back: 50 over
    // 200 on {10, -10} gives 10 - 2.5 = 7.5.
    const TransformCase cases[] = {
        // plot -> view, decimal, linear
        {"decimal 2.5 on 0..10 over 200", [&] { return XY::viewCoordinateForViewLength(200, linear.get(), D("2.5")); }, 50},
        {"decimal beyond the end", [&] { return XY::viewCoordinateForViewLength(200, linear.get(), D("15")); }, 300},
        {"decimal on a reversed range", [&] { return XY::viewCoordinateForViewLength(200, reversed.get(), D("2.5")); }, 150},
        {"decimal on a reversed range below zero", [&] { return XY::viewCoordinateForViewLength(120, downward.get(), D("-5")); }, 60},
        {"decimal on a zero length", [&] { return XY::viewCoordinateForViewLength(200, empty.get(), D("7")); }, 0},
        {"decimal without a range", [&] { return XY::viewCoordinateForViewLength(200, nullptr, D("7")); }, 0},
        // plot -> view, double, linear
        {"double 2.5", [&] { return XY::viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(200, linear.get(), 2.5); }, 50},
        {"double on a reversed range", [&] { return XY::viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(200, reversed.get(), 2.5); }, 150},
        {"double on a reversed range below zero", [&] { return XY::viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(120, downward.get(), -5); }, 60},
        {"double on a zero length", [&] { return XY::viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(200, empty.get(), 7); }, 0},
        {"double without a range", [&] { return XY::viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(200, nullptr, 7); }, 0},
        // plot -> view, logarithmic
        {"log 10 on 1..100 over 300", [&] { return XY::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(300, log.get(), 10); }, 150},
        {"log 100", [&] { return XY::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(300, log.get(), 100); }, 300},
        {"log of 0", [&] { return XY::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(300, log.get(), 0); }, 0},
        {"log of a negative value", [&] { return XY::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(300, log.get(), -5); }, 0},
        {"log on a range through 0", [&] { return XY::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(300, crossing.get(), 5); }, 0},
        // view -> plot, decimal, linear
        {"view 50 to decimal", [&] { return ChartDecimalDoubleValue(XY::plotCoordinateForViewLength(50, linear.get(), 200)); }, 2.5},
        {"view to decimal, zero bounds", [&] { return ChartDecimalDoubleValue(XY::plotCoordinateForViewLength(50, linear.get(), 0)); }, 0},
        {"view to decimal, no range", [&] { return ChartDecimalDoubleValue(XY::plotCoordinateForViewLength(50, nullptr, 200)); }, 0},
        {"view to decimal, reversed", [&] { return ChartDecimalDoubleValue(XY::plotCoordinateForViewLength(50, reversed.get(), 200)); }, 7.5},
        {"view to decimal, reversed below zero", [&] { return ChartDecimalDoubleValue(XY::plotCoordinateForViewLength(30, downward.get(), 120)); }, -3.5},
        // view -> plot, double
        {"view 50 to double", [&] { return XY::doublePrecisionPlotCoordinateForViewLengthLinearPlotRangeBoundsLength(50, linear.get(), 200); }, 2.5},
        {"view to double, reversed", [&] { return XY::doublePrecisionPlotCoordinateForViewLengthLinearPlotRangeBoundsLength(50, reversed.get(), 200); }, 7.5},
        {"view to double, reversed below zero", [&] { return XY::doublePrecisionPlotCoordinateForViewLengthLinearPlotRangeBoundsLength(30, downward.get(), 120); }, -3.5},
        {"view to double, zero bounds", [&] { return XY::doublePrecisionPlotCoordinateForViewLengthLinearPlotRangeBoundsLength(50, linear.get(), 0); }, 0},
        {"view 150 to log", [&] { return XY::doublePrecisionPlotCoordinateForViewLengthLogPlotRangeBoundsLength(150, log.get(), 300); }, 10},
        {"view to log, zero bounds", [&] { return XY::doublePrecisionPlotCoordinateForViewLengthLogPlotRangeBoundsLength(150, log.get(), 0); }, 0},
    };
    // A tolerance of 1e-9 allows for rounding in the double computations.
    for (const TransformCase& c : cases) EXPECT_NEAR(c.compute(), c.expected, 1e-9) << "case " << c.name;

    // The decimal way back is exact where doubles are not.
    EXPECT_EQ(S(ChartXYPlotSpace::plotCoordinateForViewLength(10, R("0.1", "0.2").get(), 20)), "0.2");
}

TEST_F(ChartXYPlotSpaceTest, WithoutAPlotAreaConversionsGiveZerosAndStillCheckTheirCount)
{
    // The space belongs to no graph, so it has no plot area to map into.
    ChartXYPlotSpace space;
    space.setXRange(R("0", "10"));
    NSDecimal decimals[2] = {D("5"), D("5")};
    double doubles[2] = {5, 5};
    // The count 2 matches the space's two coordinates, so the call passes its check and gives the
    // zero point.
    EXPECT_EQ(space.plotAreaViewPointForPlotPoint(decimals, 2), CGPointZero);
    EXPECT_EQ(space.plotAreaViewPointForDoublePrecisionPlotPoint(doubles), CGPointZero);
    // Both outputs are overwritten with zero rather than left at their earlier 5.
    space.plotPoint(decimals, CGPointMake(3, 4));
    EXPECT_EQ(S(decimals[0]), "0");
    EXPECT_EQ(S(decimals[1]), "0");
    space.doublePrecisionPlotPoint(doubles, 2, CGPointMake(3, 4));
    EXPECT_EQ(doubles[0], 0.0);
    EXPECT_EQ(doubles[1], 0.0);
    // An unknown coordinate gives NaN rather than a number.
    EXPECT_TRUE(std::isnan(space.viewCoordinateForRange(space.xRange().get(), ChartCoordinate(2), true)));
    // A count of 3 against two coordinates raises the precondition even though there is no plot
    // area.
    EXPECT_TRUE(raisesException([&] { (void)space.plotAreaViewPointForPlotPoint(decimals, 3); },
                                NSInternalInconsistencyException,
                                "Invalid parameter not satisfying: count == self.numberOfCoordinates"));
}

TEST_F(ChartXYPlotSpaceTest, FittingSetsBothRangesToThePlotsUnion)
{
    auto space = std::make_shared<ChartXYPlotSpace>();
    space->setXRange(R("0", "10"));
    // A null graph: only the space's mapping notifications are recorded.
    Journal journal(*space, nullptr);

    // A single x value takes in the current range, which leaves it as it was: nothing is posted for x.
    space->scaleToFitPlots({std::make_shared<SpanPlot>(R("5", "0"), nullptr)});
    EXPECT_EQ(text(space->xRange()), "{0, 10}");
    EXPECT_EQ(text(space->yRange()), "{0, 1}");
    EXPECT_TRUE(journal.entries.empty());

    // X joins {1, 2} (1..3) and {6, 1} (6..7) into 1..7, that is {1, 6}; Y joins {-3, 1} (-3..-2)
    // and {4, 2} (4..6) into -3..6, that is {-3, 9}. Plots without a range on an axis do not count
    // for that axis.
    space->scaleToFitPlots({std::make_shared<SpanPlot>(R("1", "2"), R("-3", "1")),
                            std::make_shared<SpanPlot>(nullptr, R("4", "2")), std::make_shared<SpanPlot>(R("6", "1"), nullptr)});
    EXPECT_EQ(text(space->xRange()), "{1, 6}");
    EXPECT_EQ(text(space->yRange()), "{-3, 9}");
    // One mapping per axis whose range changed.
    EXPECT_EQ(journal.entries, (Entries{"mapping", "mapping"}));

    journal.entries.clear();
    // An empty list of plots leaves both ranges alone.
    space->scaleToFitPlots({});
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(ChartXYPlotSpaceTest, AnArchiveKeepsRangesScalesAndMomentumSettings)
{
    auto space = std::make_shared<ChartXYPlotSpace>();
    space->setXRange(R("1", "2"));
    space->setYRange(R("10", "-5"));
    space->setGlobalXRange(R("0", "100"));
    space->setYScaleType(ChartScaleTypeLog);
    space->setAllowsMomentumY(true);
    space->setBounceAnimationCurve(ChartAnimationCurveLinear);
    space->setMomentumAcceleration(123.5);
    space->setLastDragPoint({4, 4});
    space->setIsDragging(true);

    // The archive is kept as a Value so its root entries can be edited and decoded again below.
    Value archive = archiveOf(space);
    auto copy = decoded<ChartXYPlotSpace>(archive);
    ASSERT_TRUE(copy);
    EXPECT_EQ(text(copy->xRange()), "{1, 2}");
    EXPECT_EQ(text(copy->yRange()), "{10, -5}");
    EXPECT_EQ(text(copy->globalXRange()), "{0, 100}");
    EXPECT_FALSE(copy->globalYRange());
    // X was never set to another scale, so its default linear scale comes back.
    EXPECT_EQ(copy->xScaleType(), ChartScaleTypeLinear);
    EXPECT_EQ(copy->yScaleType(), ChartScaleTypeLog);
    EXPECT_FALSE(copy->allowsMomentumX());
    EXPECT_TRUE(copy->allowsMomentumY());
    // Settings left at their defaults come back as defaults.
    EXPECT_EQ(copy->momentumAnimationCurve(), ChartAnimationCurveQuadraticOut);
    EXPECT_EQ(copy->bounceAnimationCurve(), ChartAnimationCurveLinear);
    EXPECT_EQ(copy->momentumAcceleration(), 123.5);
    EXPECT_EQ(copy->bounceAcceleration(), 3000.0);
    // The interaction state starts afresh.
    EXPECT_EQ(copy->lastDragPoint(), CGPointZero);
    EXPECT_FALSE(copy->isDragging());
    // The per-axis flags are written, and no single momentum entry is.
    EXPECT_FALSE(rootEntries(archive).get("ChartXYPlotSpace.allowsMomentum"));

    // A single momentum flag, where an archive has one, sets both.
    for (bool flag : {true, false}) {
        // Adding the single entry overrides the stored per-axis values (X false, Y true) for both
        // axes, whichever flag it holds.
        rootEntries(archive).set("ChartXYPlotSpace.allowsMomentum", Value(flag));
        auto single = decoded<ChartXYPlotSpace>(archive);
        ASSERT_TRUE(single);
        EXPECT_EQ(single->allowsMomentumX(), flag);
        EXPECT_EQ(single->allowsMomentumY(), flag);
    }
}

}  // namespace
