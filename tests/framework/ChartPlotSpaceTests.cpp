/*
 * Tests the base plot space: its defaults and its weak links to graph and delegate, how
 * pointing-device events go to a delegate that may veto them, how each mapping checks its point
 * count against the number of coordinates, how scaleToFitPlots unions the plots' ranges into one
 * coordinate, and what an archive keeps. The helper classes record what is asked of them, so each
 * test can see which calls were made. RangeKeepingPlotSpace keeps the ranges it is given in a map
 * and counts setPlotRange calls, so a test can tell "nothing set" from "set once". ArchiveRoot
 * archives a plot space next to another object, so that the plot space's back references can be
 * resolved on decoding.
 */
#include "framework/Source/ChartPlotSpace.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpaceDelegate.h"
#include "platform/foundation/NSCoder.h"
#include "platform/ui/UIEvent.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotRangeSupport.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

// Answers each "should handle" question with `answer` and notes what it was asked.
class VetoingDelegate : public ChartPlotSpaceDelegate {
public:
    // The reply given to every question. Left empty, the delegate gives no answer at all.
    std::optional<bool> answer;
    // The questions in the order they were asked. The event test expects exactly one entry per
    // event it sends.
    std::vector<std::string> asked;
    UIEvent* lastEvent = nullptr;
    // A cancelled event carries no point, so `note` is handed an empty point and this is reset to
    // zero.
    CGPoint lastPoint{};

    std::optional<bool> plotSpaceShouldHandlePointingDeviceDownEventAtPoint(ChartPlotSpace*, UIEvent* event,
                                                                             CGPoint point) override
    {
        return note("down", event, point);
    }
    std::optional<bool> plotSpaceShouldHandlePointingDeviceDraggedEventAtPoint(ChartPlotSpace*, UIEvent* event,
                                                                                CGPoint point) override
    {
        return note("dragged", event, point);
    }
    std::optional<bool> plotSpaceShouldHandlePointingDeviceUpEventAtPoint(ChartPlotSpace*, UIEvent* event,
                                                                           CGPoint point) override
    {
        return note("up", event, point);
    }
    std::optional<bool> plotSpaceShouldHandlePointingDeviceCancelledEvent(ChartPlotSpace*, UIEvent* event) override
    {
        return note("cancelled", event, {});
    }

private:
    // All four overrides share this recorder, so each event is noted in the same way.
    std::optional<bool> note(const char* what, UIEvent* event, CGPoint point)
    {
        asked.emplace_back(what);
        lastEvent = event;
        lastPoint = point;
        return answer;
    }
};

// A delegate that can be archived.
class ArchivableDelegate : public ChartPlotSpaceDelegate, public NSCoding {
public:
    ArchivableDelegate() = default;
    // Nothing is encoded, so the decoding constructor reads nothing from the coder.
    explicit ArchivableDelegate(NSCoder&) {}
    std::string classForCoder() const override { return "ArchivableDelegate"; }
    void encodeWithCoder(NSCoder&) const override {}
};
const NSCodingRegistrar<ArchivableDelegate> delegateRegistrar("ArchivableDelegate");

// Keeps the objects a plot space refers to in the archive, as a graph's archive would.
class ArchiveRoot : public NSCoding {
public:
    ArchiveRoot() = default;
    std::shared_ptr<ChartPlotSpace> plotSpace;
    std::shared_ptr<NSCoding> keep;

    std::string classForCoder() const override { return "ArchiveRoot"; }
    void encodeWithCoder(NSCoder& coder) const override
    {
        coder.encodeObject(plotSpace, "plotSpace");
        coder.encodeObject(keep, "keep");
    }
    void initWithCoder(NSCoder& coder)
    {
        keep = coder.decodeObjectForKey("keep");
        plotSpace = coder.decodeObjectOfClass<ChartPlotSpace>("plotSpace");
    }
};
const NSCodingRegistrar<ArchiveRoot> rootRegistrar("ArchiveRoot");

// A plot space of two coordinates that keeps the ranges it is given and counts the calls.
class RangeKeepingPlotSpace : public ChartPlotSpace {
public:
    using ChartPlotSpace::plotAreaViewPointForPlotPoint;

    // A coordinate with no entry has no range: plotRangeForCoordinate then returns null, as the
    // base does.
    std::map<ChartCoordinate, std::shared_ptr<ChartPlotRange>> ranges;
    // Counts setPlotRange calls. The fit test expects 0 when nothing is fitted and 1 otherwise.
    int rangesSet = 0;

    uint64_t numberOfCoordinates() const override { return 2; }
    void setPlotRange(const std::shared_ptr<ChartPlotRange>& newRange, ChartCoordinate coordinate) override
    {
        ++rangesSet;
        ranges[coordinate] = newRange;
    }
    std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate) const override
    {
        auto found = ranges.find(coordinate);
        return found == ranges.end() ? nullptr : found->second;
    }
    // As a concrete plot space does: the base checks the count first.
    CGPoint plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint, uint64_t count) override
    {
        // The base call runs the count check, which raises unless count is 2. The fixed {1, 1}
        // lets a test see that a form without a count reached this override.
        ChartPlotSpace::plotAreaViewPointForPlotPoint(plotPoint, count);
        return {1, 1};
    }
};

class ChartPlotSpaceTest : public ChartStyleTest {};

TEST_F(ChartPlotSpaceTest, ANewPlotSpaceHasNoGraphDelegateOrCoordinates)
{
    ChartPlotSpace space;
    EXPECT_TRUE(space.identifier().isNull());
    EXPECT_FALSE(space.allowsUserInteraction());
    EXPECT_FALSE(space.graph());
    EXPECT_FALSE(space.delegate());
    EXPECT_EQ(space.numberOfCoordinates(), 0u);
    EXPECT_FALSE(space.plotRangeForCoordinate(ChartCoordinateX));
    EXPECT_EQ(space.scaleTypeForCoordinate(ChartCoordinateY), ChartScaleTypeLinear);
    // With no coordinates and no count, the base maps to the zero point.
    EXPECT_EQ(space.plotAreaViewPointForPlotPoint(static_cast<const NSDecimal*>(nullptr)), CGPointZero);
    EXPECT_EQ(space.plotAreaViewPointForEvent(nullptr), CGPointZero);
    EXPECT_STREQ(ChartPlotSpaceCoordinateMappingDidChangeNotification,
                 "ChartPlotSpaceCoordinateMappingDidChangeNotification");

    // Graph and delegate are not held.
    auto graph = std::make_shared<ChartGraph>();
    auto delegate = std::make_shared<VetoingDelegate>();
    space.setGraph(graph);
    space.setDelegate(delegate);
    EXPECT_EQ(space.graph(), graph);
    // Once the test drops its only owners, the space's accessors return null.
    graph.reset();
    delegate.reset();
    EXPECT_FALSE(space.graph());
    EXPECT_FALSE(space.delegate());
}

// The delegate's reply, and whether the plot space should then report the event as handled.
struct EventCase {
    const char* name;
    std::optional<bool> answer;
    bool handled;
};

TEST_F(ChartPlotSpaceTest, OnlyADelegateThatSaysNoMakesAnEventHandled)
{
    // A yes still reports false, because the base space handles nothing itself. Only a delegate
    // answering no turns the result true.
    const EventCase cases[] = {
        {"no answer", std::nullopt, false},
        {"yes", true, false},
        {"no", false, true},
    };
    using Send = std::function<bool(ChartPlotSpace&, UIEvent*, CGPoint)>;
    const std::pair<const char*, Send> events[] = {
        {"down", [](ChartPlotSpace& s, UIEvent* e, CGPoint p) { return s.pointingDeviceDownEvent(e, p); }},
        {"dragged", [](ChartPlotSpace& s, UIEvent* e, CGPoint p) { return s.pointingDeviceDraggedEvent(e, p); }},
        {"up", [](ChartPlotSpace& s, UIEvent* e, CGPoint p) { return s.pointingDeviceUpEvent(e, p); }},
        {"cancelled", [](ChartPlotSpace& s, UIEvent* e, CGPoint) { return s.pointingDeviceCancelledEvent(e); }},
    };
    UIEvent event({}, 12.5);
    for (const EventCase& c : cases) {
        for (const auto& [name, send] : events) {
            // Each pass uses a fresh space, so no delegate is left over from an earlier pass.
            ChartPlotSpace space;
            // Without a delegate, every event reports not handled.
            EXPECT_FALSE(send(space, &event, {3, 4})) << "case " << name << " without delegate";
            auto delegate = std::make_shared<VetoingDelegate>();
            delegate->answer = c.answer;
            space.setDelegate(delegate);
            EXPECT_EQ(send(space, &event, {3, 4}), c.handled) << "case " << name << ", " << c.name;
            EXPECT_EQ(delegate->asked, std::vector<std::string>{name}) << "case " << name << ", " << c.name;
            EXPECT_EQ(delegate->lastEvent, &event);
            // Cancelled events have no point, so there is no point to compare.
            if (std::string(name) != "cancelled") {
                EXPECT_EQ(delegate->lastPoint, CGPointMake(3, 4)) << name;
            }
        }
    }
}

TEST_F(ChartPlotSpaceTest, MappingsCheckTheirCountAgainstTheNumberOfCoordinates)
{
    ChartPlotSpace base;
    RangeKeepingPlotSpace twoCoordinates;
    // Three slots, so a count of 3 still fits the arrays.
    NSDecimal decimals[3] = {};
    // Each value starts at 7, so any value written by a mapping would show.
    double doubles[3] = {7, 7, 7};
    UIEvent event({}, 0);
    using Call = std::function<void(ChartPlotSpace&, uint64_t)>;
    const std::pair<const char*, Call> calls[] = {
        {"view point of decimals", [&](ChartPlotSpace& s, uint64_t n) { (void)s.plotAreaViewPointForPlotPoint(decimals, n); }},
        {"view point of doubles",
         [&](ChartPlotSpace& s, uint64_t n) { (void)s.plotAreaViewPointForDoublePrecisionPlotPoint(doubles, n); }},
        {"decimals of a view point", [&](ChartPlotSpace& s, uint64_t n) { s.plotPoint(decimals, n, CGPoint{1, 1}); }},
        {"doubles of a view point",
         [&](ChartPlotSpace& s, uint64_t n) { s.doublePrecisionPlotPoint(doubles, n, CGPoint{1, 1}); }},
        {"decimals of an event", [&](ChartPlotSpace& s, uint64_t n) { s.plotPoint(decimals, n, &event); }},
        {"doubles of an event", [&](ChartPlotSpace& s, uint64_t n) { s.doublePrecisionPlotPoint(doubles, n, &event); }},
    };
    // The message the count assertion raises, for either space.
    const std::string failure = "Invalid parameter not satisfying: count == self.numberOfCoordinates";
    for (const auto& [name, call] : calls) {
        // The base has 0 coordinates, so 0 passes and 2 raises. The two-coordinate space accepts 2
        // and raises on 3.
        EXPECT_NO_THROW(call(base, 0)) << "case " << name;
        EXPECT_TRUE(raisesException([&] { call(base, 2); }, NSInternalInconsistencyException, failure))
            << "case " << name;
        EXPECT_NO_THROW(call(twoCoordinates, 2)) << "case " << name;
        EXPECT_TRUE(raisesException([&] { call(twoCoordinates, 3); }, NSInternalInconsistencyException, failure))
            << "case " << name;
    }
    // The base writes nothing into a plot point; the forms without a count take the plot space's own.
    base.doublePrecisionPlotPoint(doubles, CGPoint{1, 1});
    twoCoordinates.doublePrecisionPlotPoint(doubles, &event);
    // Neither call has changed the value from 7.
    EXPECT_EQ(doubles[0], 7.0);
    // The form without a count passes the space's own 2. That passes the check and returns the
    // override's {1, 1}.
    EXPECT_EQ(twoCoordinates.plotAreaViewPointForPlotPoint(decimals), CGPointMake(1, 1));
}

// One fitting case: the x span of each plot, the range the space starts with, and the expected
// result.
struct FitCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> spans;   // each plot's x range; {nullptr, ...}: none
    std::shared_ptr<ChartPlotRange> current;
    const char* fitted;                                       // "unchanged" when nothing is set
};

TEST_F(ChartPlotSpaceTest, FittingACoordinateTakesTheUnionOfThePlotsRanges)
{
    // Worked cases. {1, 2} covers 1 to 3 and {5, -1} covers 4 to 5, so the union 1 to 5 in the
    // first plot's direction is {1, 4}; reversed, it is {5, -4}. Two zero-length spans at 2 make a
    // single value, so the current {0, 10} is kept. A value of 12 stretches the current range to
    // {0, 12}.
    const FitCase cases[] = {
        {"no plots", {}, R("0", "1"), "unchanged"},
        {"no plot has a range", {{nullptr, nullptr}, {nullptr, nullptr}}, R("0", "1"), "unchanged"},
        {"one plot", {{"2", "3"}}, R("0", "1"), "{2, 3}"},
        {"the first one's direction", {{"1", "2"}, {"5", "-1"}}, nullptr, "{1, 4}"},
        {"reversed first", {{"5", "-1"}, {"1", "2"}}, nullptr, "{5, -4}"},
        {"plots without range are skipped", {{nullptr, nullptr}, {"3", "1"}, {nullptr, nullptr}, {"0", "1"}},
         nullptr, "{0, 4}"},
        {"a single value takes in the current range", {{"2", "0"}, {"2", "0"}}, R("0", "10"), "{0, 10}"},
        {"a single value beyond the current range", {{"12", "0"}}, R("0", "10"), "{0, 12}"},
        {"a single value and no current range", {{"2", "0"}}, nullptr, "{2, 0}"},
    };
    for (const FitCase& c : cases) {
        RangeKeepingPlotSpace space;
        // The current range is set only when the case gives one. Otherwise the space reports no
        // range for x.
        if (c.current) space.ranges[ChartCoordinateX] = c.current;
        std::vector<std::shared_ptr<ChartPlot>> plots;
        for (const auto& [location, length] : c.spans)
            plots.push_back(std::make_shared<SpanPlot>(location ? R(location, length) : nullptr, R("100", "1")));
        space.scaleToFitPlots(plots, ChartCoordinateX);
        // "unchanged" means setPlotRange was never called.
        if (std::string(c.fitted) == "unchanged") {
            EXPECT_EQ(space.rangesSet, 0) << "case " << c.name;
            continue;
        }
        EXPECT_EQ(space.rangesSet, 1) << "case " << c.name;
        EXPECT_EQ(text(space.ranges[ChartCoordinateX]), c.fitted) << "case " << c.name;
        // Fitting x must not set a y range.
        EXPECT_FALSE(space.ranges.contains(ChartCoordinateY)) << "case " << c.name;
    }
    // The plots' own ranges are left as they were.
    auto span = R("1", "2");
    RangeKeepingPlotSpace space;
    space.scaleToFitPlots({std::make_shared<SpanPlot>(span, nullptr), std::make_shared<SpanPlot>(R("7", "1"), nullptr)},
                          ChartCoordinateX);
    // The first plot's range object is left unchanged, and the fitted range is a different object.
    EXPECT_EQ(text(span), "{1, 2}");
    EXPECT_NE(space.ranges[ChartCoordinateX], span);
}

TEST_F(ChartPlotSpaceTest, ArchivesKeepTheIdentifierAndTheDelegateOnlyWhenItCanBeArchived)
{
    auto space = std::make_shared<ChartPlotSpace>();
    space->setIdentifier(Value("main"));
    space->setAllowsUserInteraction(true);
    auto graph = std::make_shared<ChartGraph>();
    space->setGraph(graph);

    // Graph and delegate are back references: only kept when the archive holds them elsewhere.
    auto archivable = std::make_shared<ArchivableDelegate>();
    space->setDelegate(archivable);
    // Archived on its own, the space keeps identifier and interaction flag, but drops graph and
    // delegate even though the delegate can be archived.
    auto alone = archivedAndDecoded<ChartPlotSpace>(space);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->identifier(), Value("main"));
    EXPECT_TRUE(alone->allowsUserInteraction());
    EXPECT_FALSE(alone->graph());
    EXPECT_FALSE(alone->delegate());

    auto root = std::make_shared<ArchiveRoot>();
    root->plotSpace = space;
    // The delegate is also stored under "keep", so the archive holds it elsewhere. The decoded
    // space's delegate must then be that same decoded object.
    root->keep = archivable;
    auto decodedRoot = archivedAndDecoded<ArchiveRoot>(root);
    ASSERT_TRUE(decodedRoot && decodedRoot->plotSpace);
    // `keep` is typed as NSCoding, so it is cast to the delegate interface before the pointers are
    // compared.
    EXPECT_EQ(decodedRoot->plotSpace->delegate().get(), dynamic_cast<ChartPlotSpaceDelegate*>(decodedRoot->keep.get()));
    EXPECT_TRUE(decodedRoot->plotSpace->delegate());

    // The same check for the graph, with the graph as the kept object.
    root->keep = graph;
    decodedRoot = archivedAndDecoded<ArchiveRoot>(root);
    ASSERT_TRUE(decodedRoot && decodedRoot->plotSpace);
    EXPECT_EQ(decodedRoot->plotSpace->graph().get(), decodedRoot->keep.get());
    EXPECT_TRUE(decodedRoot->plotSpace->graph());

    // A delegate that cannot be archived is not written at all.
    auto plain = std::make_shared<VetoingDelegate>();
    space->setDelegate(plain);
    // The encoded form is kept without decoding, so its entries can be looked up by key.
    Value archive = archiveOf(space);
    EXPECT_FALSE(rootEntries(archive).get("ChartPlotSpace.delegate"));
    // This entry is present, which shows that the missing delegate entry is not a failed lookup.
    EXPECT_TRUE(rootEntries(archive).get("ChartPlotSpace.allowsUserInteraction"));
    EXPECT_FALSE(decoded<ChartPlotSpace>(archive)->delegate());
}

}  // namespace
