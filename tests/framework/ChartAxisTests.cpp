/*
 * Exercises ChartAxis on two fixtures: a standalone axis on a TestPlotSpace, and a TestGraph with
 * X and Y test axes on fixed ranges. The standalone tests cover nice-number rounding, tick
 * generation for each labeling policy and scale, the tick cap and its single log line, exclusion
 * ranges, and lazy relabeling that reuses label layers by location. They also cover delegate
 * vetoes, the effect of each setter, the on-demand title and band-fill checks. The graph tests
 * follow layers as an axis moves between plot areas or leaves, route a touch on a label to the
 * delegate, check label order in the shared label group and round-trip an axis through an archive.
 * The helper functions turn tick sets and labels into strings or layer addresses for comparison.
 */
#include "framework/Source/ChartAxis.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAxisDelegate.h"
#include "framework/Source/ChartAxisLabelGroup.h"
#include "framework/Source/ChartAxisTitle.h"
#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGridLineGroup.h"
#include "framework/Source/ChartGridLines.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartTextStyle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/graphics/NSAttributedString.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartGraphSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

// Keeps the set's iteration order, so a comparison checks both the values and their order.
std::vector<std::string> texts(const ChartTickLocationSet& locations)
{
    std::vector<std::string> result;
    for (const NSDecimal& location : locations) result.push_back(S(location));
    return result;
}

// Gives the empty string when the content layer is not a ChartTextLayer or holds no text, so a
// lookup never dereferences null.
std::string labelText(const ChartAxisLabel& label)
{
    auto* text = dynamic_cast<ChartTextLayer*>(label.contentLayer().get());
    return text && text->text() ? *text->text() : "";
}

// Layer addresses let a later relabel be compared by identity, telling kept layers from newly made
// ones.
std::set<const CALayer*> contentLayers(const ChartAxisLabelSet& labels)
{
    std::set<const CALayer*> layers;
    for (const auto& label : labels) layers.insert(label->contentLayer().get());
    return layers;
}

// A standalone axis on a test plot space (no graph).
class ChartAxisTest : public ChartStyleTest {
protected:
    // The base SetUp runs first. Then a fresh axis is bound to a fresh plot space whose range and
    // scale each test sets for itself.
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        space = std::make_shared<TestPlotSpace>();
        axis = std::make_shared<TestAxis>();
        axis->setPlotSpace(space);
    }

    std::shared_ptr<TestPlotSpace> space;
    std::shared_ptr<TestAxis> axis;
};

// The table expects ChartNiceDecimal to round the leading digits to 1, 2, 5 or 10 times a power of
// ten: 1.49 gives 1, 2.5 gives 2, 3 and 6.99 give 5, and 7 gives 10. The sign is kept, so -250
// gives -200. Two-digit rounding cuts rather than rounds, for example 6.99 to 6.9 and 0.03456 to
// 0.034. Zero stays zero in both.
TEST_F(ChartAxisTest, NiceNumbersAndTwoDigitRounding)
{
    const struct {
        const char* value;
        const char* nice;
        const char* twoDigits;
    } cases[] = {
        {"2.5", "2", "2.5"},       {"1.5", "2", "1.5"},          {"1.49", "1", "1.4"},      {"3", "5", "3"},
        {"7", "10", "7"},          {"6.99", "5", "6.9"},         {"0.034", "0.05", "0.034"}, {"0.03456", "0.05", "0.034"},
        {"3.456", "5", "3.4"},     {"123.7", "100", "123"},      {"10", "10", "10"},        {"-250", "-200", "-250"},
        {"-3.456", "-5", "-3.4"},  {"0", "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.nice, S(ChartNiceDecimal(D(c.value)))) << "case " << c.value;
        EXPECT_EQ(c.twoDigits, S(ChartRoundDecimalDownToTwoDigits(D(c.value)))) << "case " << c.value;
    }
}

// In the fixed cases majors sit on multiples of the interval and a minor lies halfway between
// them. A minor at -0.5 appears only when the range starts below it (-0.6, not -0.2), and a zero
// or negative interval gives no ticks. Automatic picks a step of 2 for five intervals on 0 to 10,
// and turns a reversed range (10, length -10) into the same ticks. With two ticks asked on 0 to
// 3.456 it gives 0 and 3.4 with a minor at 1.7, and it takes one asked tick as two. Log ranges
// give decades, with minors at the arithmetic middle (5.5 between 1 and 10), and give nothing when
// the range reaches down to zero. Equal divisions counts ticks, not gaps: three ticks on 0 to 10
// step by 5. The eighth of eight ticks on 0 to 2 lands on exactly 2 and does not drift from summed
// steps of 2/7.
TEST_F(ChartAxisTest, EachLabelingPolicyMakesItsTicks)
{
    const struct {
        const char* name;
        ChartAxisLabelingPolicy policy;
        const char* location;
        const char* length;
        const char* interval;
        uint64_t minorPerInterval;
        uint64_t preferred;
        ChartScaleType scale;
        std::vector<std::string> majors;
        std::vector<std::string> minors;
    } cases[] = {
        {"fixed, defaults", ChartAxisLabelingPolicyFixedInterval, "0", "5", "1", 1, 0, ChartScaleTypeLinear,
         {"0", "1", "2", "3", "4", "5"}, {"0.5", "1.5", "2.5", "3.5", "4.5"}},
        {"fixed, a minor below the first major", ChartAxisLabelingPolicyFixedInterval, "-0.6", "5.6", "1", 1, 0,
         ChartScaleTypeLinear, {"0", "1", "2", "3", "4", "5"}, {"-0.5", "0.5", "1.5", "2.5", "3.5", "4.5"}},
        {"fixed, none below the range", ChartAxisLabelingPolicyFixedInterval, "-0.2", "5.2", "1", 1, 0,
         ChartScaleTypeLinear, {"0", "1", "2", "3", "4", "5"}, {"0.5", "1.5", "2.5", "3.5", "4.5"}},
        {"fixed, zero interval", ChartAxisLabelingPolicyFixedInterval, "0", "5", "0", 1, 0, ChartScaleTypeLinear, {}, {}},
        {"fixed, negative interval", ChartAxisLabelingPolicyFixedInterval, "0", "5", "-1", 1, 0, ChartScaleTypeLinear, {}, {}},
        {"automatic, five by default", ChartAxisLabelingPolicyAutomatic, "0", "10", "1", 1, 0, ChartScaleTypeLinear,
         {"0", "2", "4", "6", "8", "10"}, {"1", "3", "5", "7", "9"}},
        {"automatic, reversed range", ChartAxisLabelingPolicyAutomatic, "10", "-10", "1", 0, 0, ChartScaleTypeLinear,
         {"0", "2", "4", "6", "8", "10"}, {}},
        {"automatic, two ticks", ChartAxisLabelingPolicyAutomatic, "0", "3.456", "1", 1, 2, ChartScaleTypeLinear,
         {"0", "3.4"}, {"1.7"}},
        {"automatic, one tick taken as two", ChartAxisLabelingPolicyAutomatic, "0", "3.456", "1", 0, 1, ChartScaleTypeLinear,
         {"0", "3.4"}, {}},
        {"automatic, empty range", ChartAxisLabelingPolicyAutomatic, "2", "0", "1", 1, 0, ChartScaleTypeLinear, {}, {}},
        {"logarithmic, three decades", ChartAxisLabelingPolicyAutomatic, "1", "999", "1", 1, 0, ChartScaleTypeLog,
         {"1", "10", "100", "1000"}, {"5.5", "55", "550"}},
        {"logarithmic, one tick taken as two", ChartAxisLabelingPolicyAutomatic, "1", "9999", "1", 0, 1, ChartScaleTypeLog,
         {"1"}, {}},
        {"logarithmic, not above zero", ChartAxisLabelingPolicyAutomatic, "0", "1000", "1", 1, 0, ChartScaleTypeLog, {}, {}},
        {"equal divisions, three", ChartAxisLabelingPolicyEqualDivisions, "0", "10", "1", 1, 3, ChartScaleTypeLinear,
         {"0", "5", "10"}, {"2.5", "7.5"}},
        {"equal divisions, none asked", ChartAxisLabelingPolicyEqualDivisions, "0", "10", "1", 1, 0, ChartScaleTypeLinear,
         {"0", "10"}, {"5"}},
        {"equal divisions, one asked", ChartAxisLabelingPolicyEqualDivisions, "0", "10", "1", 0, 1, ChartScaleTypeLinear,
         {"0", "10"}, {}},
        {"equal divisions, eight on 0 to 2 end exactly at 2", ChartAxisLabelingPolicyEqualDivisions, "0", "2", "1", 0, 8,
         ChartScaleTypeLinear,
         {"0", "0.28571428571428571428571428571428571429", "0.57142857142857142857142857142857142858",
          "0.85714285714285714285714285714285714287", "1.1428571428571428571428571428571428572",
          "1.4285714285714285714285714285714285714", "1.7142857142857142857142857142857142857", "2"},
         {}},
    };
    for (const auto& c : cases) {
        axis->setLabelingPolicy(c.policy);
        axis->setMajorIntervalLength(D(c.interval));
        axis->setMinorTicksPerInterval(c.minorPerInterval);
        axis->setPreferredNumberOfMajorTicks(c.preferred);
        space->scaleType = c.scale;
        space->setRange(ChartCoordinateX, c.location, c.length);
        // Marking is needed on every pass because relabel does nothing on an unmarked axis.
        axis->setNeedsRelabel();
        axis->relabel();
        EXPECT_EQ(c.majors, texts(axis->majorTickLocations())) << "case " << c.name;
        EXPECT_EQ(c.minors, texts(axis->minorTickLocations())) << "case " << c.name;
        // Nothing is excluded here, so every major tick gets exactly one label.
        EXPECT_EQ(c.majors.size(), axis->axisLabels().size()) << "case " << c.name;
    }
}

// On a log scale the automatic step grows to whole decades once the range spans many of them.
TEST_F(ChartAxisTest, LogarithmicTicksKeepEveryStepOfSeveralDecades)
{
    axis->setLabelingPolicy(ChartAxisLabelingPolicyAutomatic);
    space->scaleType = ChartScaleTypeLog;
    // Location 1e10 plus length 1e20 - 1e10 puts the end at exactly 1e20.
    space->setRange(ChartCoordinateX, "10000000000", "99999999990000000000");   // 1e10 to 1e20
    axis->relabel();
    std::vector<std::string> majors;
    // Expected majors are 1e10, 1e12, and so on up to 1e20: a step of two decades, six ticks.
    for (int exponent = 10; exponent <= 20; exponent += 2) majors.push_back("1" + std::string(size_t(exponent), '0'));
    EXPECT_EQ(majors, texts(axis->majorTickLocations())) << "interval of two decades";
    std::vector<std::string> minors;
    // One minor per two-decade interval, for example 46 followed by ten zeros (4.6e11) between
    // 1e10 and 1e12.
    for (int exponent = 11; exponent <= 19; exponent += 2) minors.push_back("46" + std::string(size_t(exponent - 1), '0'));
    EXPECT_EQ(minors, texts(axis->minorTickLocations())) << "minor steps start from the first major";
}

TEST_F(ChartAxisTest, ExcludedLocationsLoseTheirTicksAndLabelsEndsIncluded)
{
    space->setRange(ChartCoordinateX, "0", "5");
    // The range from 2 of length 1 excludes 2 and 3 themselves, since the ends count, along with
    // the minor at 2.5, while 1.5 and 3.5 stay.
    axis->setLabelExclusionRanges({ChartPlotRange::plotRangeWithLocation(D("2"), D("1"))});
    axis->relabel();
    EXPECT_EQ((std::vector<std::string>{"0", "1", "4", "5"}), texts(axis->majorTickLocations()));
    EXPECT_EQ((std::vector<std::string>{"0.5", "1.5", "3.5", "4.5"}), texts(axis->minorTickLocations()));
    EXPECT_EQ(4u, axis->axisLabels().size());

    // Provided locations are used as given, labelled only inside the range.
    axis->setLabelingPolicy(ChartAxisLabelingPolicyLocationsProvided);
    // Under provided locations the exclusion range no longer drops 2.5. Only 9, outside 0 to 5,
    // goes without a label while still staying a tick location.
    axis->setMajorTickLocations({D("2.5"), D("4"), D("9")});
    axis->relabel();
    EXPECT_EQ((std::vector<std::string>{"2.5", "4", "9"}), texts(axis->majorTickLocations()));
    std::vector<std::string> labelled;
    for (const auto& label : axis->axisLabels()) labelled.push_back(labelText(*label));
    EXPECT_EQ((std::vector<std::string>{"2.5", "4.0"}), labelled) << "rounded half to even by the default formatter";
}

// Each case asks for far more majors than the cap: an interval of 0.00001 on 0 to 10 means a
// million ticks, and the other two ask for four billion. The generator stops at
// kMaximumTickLocations and logs exactly one line, not one per dropped tick.
TEST_F(ChartAxisTest, TicksStopAtTenThousandOfEachKindAndSayIt)
{
    std::vector<std::string> lines;
    // Log lines are caught by swapping the NSLog sink; the old sink is put back at the end so
    // later tests log normally.
    NSLogSink previous = NSLogSetSink([&](const std::string& line) { lines.push_back(line); });
    const struct {
        const char* name;
        ChartAxisLabelingPolicy policy;
        const char* interval;
        uint64_t preferred;
    } cases[] = {
        {"a tiny fixed interval", ChartAxisLabelingPolicyFixedInterval, "0.00001", 0},
        {"a huge automatic count", ChartAxisLabelingPolicyAutomatic, "1", 4000000000},
        {"a huge equal count", ChartAxisLabelingPolicyEqualDivisions, "1", 4000000000},
    };
    space->setRange(ChartCoordinateX, "0", "10");
    // Minors are turned off so the cap and the one log line come from the majors alone.
    axis->setMinorTicksPerInterval(0);
    for (const auto& c : cases) {
        lines.clear();
        axis->setLabelingPolicy(c.policy);
        axis->setMajorIntervalLength(D(c.interval));
        axis->setPreferredNumberOfMajorTicks(c.preferred);
        axis->setNeedsRelabel();
        ChartTickLocationSet majors, minors;
        // The generators are called directly on fresh sets, so the cap is checked on their raw
        // output with no relabel in between.
        if (c.policy == ChartAxisLabelingPolicyFixedInterval) axis->generateFixedIntervalMajorTickLocations(majors, minors);
        if (c.policy == ChartAxisLabelingPolicyAutomatic) axis->autoGenerateMajorTickLocations(majors, minors);
        if (c.policy == ChartAxisLabelingPolicyEqualDivisions) axis->generateEqualMajorTickLocations(majors, minors);
        EXPECT_EQ(ChartAxis::kMaximumTickLocations, majors.size()) << "case " << c.name;
        EXPECT_EQ(1u, lines.size()) << "case " << c.name;
    }
    NSLogSetSink(previous);
}

TEST_F(ChartAxisTest, AHugeMinorTickCountStopsAtTenThousandMinorTicks)
{
    // Counts an archive may hold: every interval stepped through all its minors, kept or not, and a
    // count of 2^64 - 1 divided by 0. (On a logarithmic axis, steps of 1e-19 in double precision add
    // the same few values again and again, so its case has a count whose minors differ.)
    std::vector<std::string> lines;
    NSLogSink previous = NSLogSetSink([&](const std::string& line) { lines.push_back(line); });
    // A count of 2^40 per interval, and the largest uint64_t value, both far beyond the cap. The
    // majors stay at their normal counts (10, 5, 4, 3) while the minors alone are cut at the cap.
    const uint64_t huge = uint64_t(1) << 40, largest = ~uint64_t(0);
    const struct {
        const char* name;
        ChartAxisLabelingPolicy policy;
        ChartScaleType scale;
        const char* location;
        const char* length;
        uint64_t preferred;
        uint64_t minorCount;
        size_t majors;
    } cases[] = {
        {"fixed", ChartAxisLabelingPolicyFixedInterval, ChartScaleTypeLinear, "0.5", "10", 0, huge, 10},
        {"fixed, largest count", ChartAxisLabelingPolicyFixedInterval, ChartScaleTypeLinear, "0.5", "10", 0, largest, 10},
        {"automatic", ChartAxisLabelingPolicyAutomatic, ChartScaleTypeLinear, "0.5", "10", 0, huge, 5},
        {"automatic, largest count", ChartAxisLabelingPolicyAutomatic, ChartScaleTypeLinear, "0.5", "10", 0, largest, 5},
        {"logarithmic", ChartAxisLabelingPolicyAutomatic, ChartScaleTypeLog, "1", "999", 0, huge, 4},
        {"equal divisions", ChartAxisLabelingPolicyEqualDivisions, ChartScaleTypeLinear, "0.5", "10", 3, huge, 3},
        {"equal divisions, largest count", ChartAxisLabelingPolicyEqualDivisions, ChartScaleTypeLinear, "0.5", "10", 3,
         largest, 3},
    };
    for (const auto& c : cases) {
        lines.clear();
        axis->setLabelingPolicy(c.policy);
        axis->setMajorIntervalLength(D("1"));
        axis->setPreferredNumberOfMajorTicks(c.preferred);
        axis->setMinorTicksPerInterval(c.minorCount);
        space->scaleType = c.scale;
        space->setRange(ChartCoordinateX, c.location, c.length);
        axis->setNeedsRelabel();
        axis->relabel();
        const ChartTickLocationSet& minors = axis->minorTickLocations();
        EXPECT_EQ(c.majors, axis->majorTickLocations().size()) << "case " << c.name;
        // ASSERT, not EXPECT, because the two checks below dereference begin and rbegin and need a
        // non-empty set.
        ASSERT_EQ(ChartAxis::kMaximumTickLocations, minors.size()) << "case " << c.name;
        // Every kept minor stays in the half-open range from location to location plus length,
        // even with the cap cutting the stepping short.
        EXPECT_TRUE(ChartDecimalGreaterThanOrEqualTo(*minors.begin(), D(c.location))) << "case " << c.name;
        EXPECT_TRUE(ChartDecimalLessThan(*minors.rbegin(), ChartDecimalAdd(D(c.location), D(c.length)))) << "case " << c.name;
        EXPECT_EQ(1u, lines.size()) << "case " << c.name;
    }
    NSLogSetSink(previous);
}

// Each answer is returned exactly as the test set it, and relabels counts axisDidRelabel calls so
// a test can tell whether a relabel ran to its end.
class RelabelDelegate : public ChartAxisDelegate {
public:
    std::optional<bool> shouldRelabel;
    std::optional<bool> shouldUpdateMajor;
    int relabels = 0;
    std::optional<bool> axisShouldRelabel(ChartAxis*) override { return shouldRelabel; }
    void axisDidRelabel(ChartAxis*) override { ++relabels; }
    std::optional<bool> axisShouldUpdateAxisLabelsAtLocations(ChartAxis*, const ChartTickLocationSet&) override
    {
        return shouldUpdateMajor;
    }
};

TEST_F(ChartAxisTest, RelabelingIsLazyAndReusesLabelsByLocation)
{
    RelabelDelegate delegate;
    axis->setDelegate(&delegate);
    space->setRange(ChartCoordinateX, "0", "3");
    // A new axis starts marked, so the first relabel works without any setter call.
    ASSERT_TRUE(axis->needsRelabel()) << "a new axis is marked";
    axis->relabel();
    EXPECT_EQ(1, delegate.relabels);
    EXPECT_FALSE(axis->needsRelabel());
    auto three = std::find_if(axis->axisLabels().begin(), axis->axisLabels().end(),
                              [](const auto& label) { return S(label->tickLocation()) == "3"; });
    ASSERT_NE(axis->axisLabels().end(), three);
    EXPECT_EQ("3.0", labelText(**three)) << "the default formatter: one fraction digit";
    const auto before = contentLayers(axis->axisLabels());

    axis->relabel();
    // An unmarked axis returns at once, so the delegate hears nothing.
    EXPECT_EQ(1, delegate.relabels) << "nothing changed, nothing done";

    // A wider range: layers only for the new locations.
    space->setRange(ChartCoordinateX, "1", "3");
    // The relabel runs only once the axis is marked.
    axis->setNeedsRelabel();
    axis->relabel();
    const auto after = contentLayers(axis->axisLabels());
    // Held, so that a layer made below cannot take the address of one of these freed meanwhile.
    std::vector<std::shared_ptr<ChartLayer>> afterHeld;
    for (const auto& label : axis->axisLabels()) afterHeld.push_back(label->contentLayer());
    std::vector<const CALayer*> kept, made;
    // A layer counts as kept only if its address was there before.
    for (const CALayer* layer : after) (before.contains(layer) ? kept : made).push_back(layer);
    EXPECT_EQ(3u, kept.size()) << "1, 2 and 3 keep their layers";
    EXPECT_EQ(1u, made.size()) << "4 is new";

    // A new formatter: every label gets a new layer.
    auto formatter = std::make_shared<NSNumberFormatter>();
    // A new formatter both marks the axis and sets labelFormatterChanged, so the next relabel
    // rebuilds every label rather than reusing layers by location. The flag is cleared afterwards.
    axis->setLabelFormatter(formatter);
    EXPECT_TRUE(axis->needsRelabel());
    axis->relabel();
    for (const CALayer* layer : contentLayers(axis->axisLabels())) EXPECT_FALSE(after.contains(layer));
    EXPECT_FALSE(axis->labelFormatterChanged());
    // The axis holds a raw pointer to this stack delegate, so it is cleared before the delegate
    // goes out of scope.
    axis->setDelegate(nullptr);
}

TEST_F(ChartAxisTest, TheDelegateMayRefuseARelabelOrALabelUpdate)
{
    RelabelDelegate delegate;
    axis->setDelegate(&delegate);
    space->setRange(ChartCoordinateX, "0", "2");
    // A refused relabel computes no ticks, yet still clears the mark and skips axisDidRelabel.
    delegate.shouldRelabel = false;
    axis->relabel();
    EXPECT_TRUE(axis->majorTickLocations().empty());
    EXPECT_FALSE(axis->needsRelabel()) << "no longer marked";
    EXPECT_EQ(0, delegate.relabels);

    delegate.shouldRelabel = true;
    // Refusing the label update still lets the three ticks for 0 to 2 be computed and counted as a
    // relabel, but builds no major labels.
    delegate.shouldUpdateMajor = false;
    axis->setNeedsRelabel();
    axis->relabel();
    EXPECT_EQ(3u, axis->majorTickLocations().size());
    EXPECT_TRUE(axis->axisLabels().empty()) << "the major labels stay as they were";
    EXPECT_EQ(1, delegate.relabels);
    axis->setDelegate(nullptr);
}

TEST_F(ChartAxisTest, SettersMarkOrMoveLabelsAsTheirKindAsks)
{
    space->setRange(ChartCoordinateX, "0", "2");
    axis->relabel();
    axis->setLabelingPolicy(ChartAxisLabelingPolicyEqualDivisions);
    axis->relabel();
    // Under equal divisions the preferred count does not mark the axis; only the automatic policy
    // reacts to it.
    axis->setPreferredNumberOfMajorTicks(5);
    EXPECT_FALSE(axis->needsRelabel()) << "the count marks only under the automatic policy";

    // Alignment is applied to labels only when they are next built, while rotation is pushed to
    // the current labels at once.
    axis->setLabelAlignment(ChartAlignmentLeft);
    for (const auto& label : axis->axisLabels()) EXPECT_EQ(ChartAlignmentCenter, label->alignment()) << "until the next update";
    axis->setLabelRotation(0.5);
    for (const auto& label : axis->axisLabels()) EXPECT_EQ(0.5, label->rotation()) << "at once";
    axis->setNeedsRelabel();
    axis->relabel();
    for (const auto& label : axis->axisLabels()) EXPECT_EQ(ChartAlignmentLeft, label->alignment());

    // Offsets: the label offset plus the tick offset on the ticks' side.
    axis->setTickDirection(ChartSignNegative);
    for (const auto& label : axis->axisLabels()) EXPECT_EQ(2.0 + 5.0, label->offset());
    axis->setTickLabelDirection(ChartSignPositive);
    for (const auto& label : axis->axisLabels()) EXPECT_EQ(2.0, label->offset()) << "labels across from the ticks";
    axis->setTickDirection(ChartSignNone);
    for (const auto& label : axis->axisLabels()) EXPECT_EQ(2.0 + 2.5, label->offset()) << "ticks across the axis";

    // A minor formatter makes minor labels; taking it away drops them at once.
    axis->setMinorTickLabelFormatter(std::make_shared<NSNumberFormatter>());
    axis->relabel();
    EXPECT_FALSE(axis->minorTickAxisLabels().empty());
    axis->setMinorTickLabelFormatter(nullptr);
    EXPECT_TRUE(axis->minorTickAxisLabels().empty());
    EXPECT_TRUE(axis->needsRelabel());

    axis->relabel();
    // Hiding the axis marks it for relabel too.
    axis->setHidden(true);
    EXPECT_TRUE(axis->needsRelabel());
}

TEST_F(ChartAxisTest, TheTitleIsMadeOnDemandAndFollowsItsTexts)
{
    EXPECT_EQ(nullptr, axis->axisTitle());
    // The title object is made only when text is first set; its rotation stays NaN meaning none
    // set, and its offset starts at 30.
    axis->setTitle("Reps");
    auto title = axis->axisTitle();
    ASSERT_NE(nullptr, title);
    EXPECT_TRUE(std::isnan(title->rotation()));
    EXPECT_EQ(30.0, title->offset());
    // The axis passes a new title offset on to the existing title object.
    axis->setTitleOffset(12);
    EXPECT_EQ(12.0, title->offset());

    // Clearing the text drops the title, so the next setTitle makes a fresh object.
    axis->setTitle(std::nullopt);
    EXPECT_FALSE(axis->hasAxisTitle());
    axis->setTitle("Days");
    auto again = axis->axisTitle();
    ASSERT_NE(nullptr, again);
    EXPECT_NE(title, again) << "a new title object";

    NSTextAttributes attributes;
    attributes.font = UIFont::fontWithName("DejaVuSans", 9);
    // An attributed title also sets the plain title text and takes its font size into
    // titleTextStyle, and the content layer keeps the attributed text.
    axis->setAttributedTitle(std::make_shared<NSAttributedString>("Week", attributes));
    EXPECT_EQ(std::optional<std::string>("Week"), axis->title());
    EXPECT_EQ(9.0, axis->titleTextStyle()->fontSize());
    auto text = std::dynamic_pointer_cast<ChartTextLayer>(axis->axisTitle()->contentLayer());
    ASSERT_NE(nullptr, text);
    EXPECT_NE(nullptr, text->attributedText());
    // A bare ChartAxis gives NaN for titleLocation, while TestAxis defaults to the middle of the
    // range: 0 plus 4/2 gives 2.
    EXPECT_TRUE(std::isnan(ChartDecimalDoubleValue(ChartAxis().titleLocation()))) << "the base has no default location";
    space->setRange(ChartCoordinateX, "0", "4");
    EXPECT_EQ("2", S(axis->titleLocation())) << "the test axis's default: the middle";
}

TEST_F(ChartAxisTest, BandFillsAreCheckedBeforeTheOldOnesAreReplaced)
{
    // A bare colour is wrapped as a fill, and a null entry keeps its slot as a gap with no band.
    axis->setAlternatingBandFills({ChartColor::redColor(), nullptr, ChartFill::fillWithColor(ChartColor::blueColor())});
    ASSERT_EQ(3u, axis->alternatingBandFills().size());
    EXPECT_NE(nullptr, axis->alternatingBandFills()[0]) << "a colour becomes a fill";
    EXPECT_EQ(nullptr, axis->alternatingBandFills()[1]) << "no band";
    const auto before = axis->alternatingBandFills();
    // Every entry is checked before any is stored, so a plot range in the list raises and leaves
    // the old fills in place.
    EXPECT_TRUE(raisesException([&] { axis->setAlternatingBandFills({ChartColor::redColor(), ChartPlotRange::plotRangeWithLocation(D("0"), D("1"))}); },
                                ChartException,
                                "Alternating band fills must be one or more of the following: ChartFill, ChartColor, "
                                "ChartGradient, ChartImage, or [NSNull null]."));
    EXPECT_EQ(before, axis->alternatingBandFills()) << "the old fills stay";
}

// A 200 by 150 TestGraph whose X range 0 to 4 and Y range 0 to 3 give five and four major ticks
// under the default interval.
class AxisGraphTest : public ChartStyleTest {
protected:
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        graph = ChartGraph::create<TestGraph>(CGRectMake(0, 0, 200, 150));
        x = graph->testAxis(ChartCoordinateX);
        y = graph->testAxis(ChartCoordinateY);
        graph->testPlotSpace()->setRange(ChartCoordinateX, "0", "4");
        graph->testPlotSpace()->setRange(ChartCoordinateY, "0", "3");
    }
    std::shared_ptr<TestGraph> graph;
    std::shared_ptr<TestAxis> x;
    std::shared_ptr<TestAxis> y;
};

TEST_F(AxisGraphTest, AnAxisMovesItsLayersToAnotherPlotAreaAndLeavesNoneBehind)
{
    x->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    // Separate layers together with a grid style and a title gives the axis layers of its own in
    // the plot area's groups, to be followed as the axis moves.
    x->setSeparateLayers(true);
    x->setTitle("x");
    graph->layoutAndRenderInContext(bitmap(200, 150));
    auto first = graph->plotAreaFrame()->plotArea();
    // 0 to 4 at interval 1 gives labels at 0, 1, 2, 3 and 4.
    ASSERT_EQ(5u, x->axisLabels().size());
    auto gridLines = x->majorGridLines();
    ASSERT_NE(nullptr, gridLines);

    auto other = std::make_shared<ChartPlotArea>(CGRectMake(0, 0, 100, 100));
    auto otherSet = std::make_shared<TestAxisSet>(CGRectZero, false);
    // Putting x into another set and that set into another plot area must move its grid lines,
    // labels and title to the new plot area's groups.
    otherSet->setAxes({x});
    other->setAxisSet(otherSet);
    EXPECT_EQ(other, x->plotArea());
    ASSERT_NE(nullptr, other->majorGridLineGroup());
    EXPECT_EQ(static_cast<CALayer*>(other->majorGridLineGroup().get()), gridLines->superlayer());
    // The first plot area is left with Y's labels only, or with no label group at all.
    EXPECT_TRUE(first->axisLabelGroup() == nullptr || first->axisLabelGroup()->sublayers().size() == y->axisLabels().size());
    ASSERT_NE(nullptr, other->axisLabelGroup());
    for (const auto& label : x->axisLabels())
        EXPECT_EQ(static_cast<CALayer*>(other->axisLabelGroup().get()), label->contentLayer()->superlayer());
    EXPECT_EQ(static_cast<CALayer*>(other->axisTitleGroup().get()), x->axisTitle()->contentLayer()->superlayer());

    // With no plot area every layer of the axis leaves its parent.
    x->setPlotArea(nullptr);
    for (const auto& label : x->axisLabels()) EXPECT_EQ(nullptr, label->contentLayer()->superlayer());
    EXPECT_EQ(nullptr, x->axisTitle()->contentLayer()->superlayer());
    EXPECT_EQ(nullptr, gridLines->superlayer());
}

TEST_F(AxisGraphTest, AnAxisThatGoesTakesItsGridLineLayersWithIt)
{
    y->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    x->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    x->setSeparateLayers(true);
    auto group = graph->plotAreaFrame()->plotArea()->majorGridLineGroup();
    // One grid-line layer in the group, although both axes have a grid style.
    ASSERT_EQ(1u, group->sublayers().size());
    std::weak_ptr<ChartGridLines> gridLines = x->majorGridLines();

    // Taking x out of the set and dropping the test's last strong reference frees its grid-line
    // layer and empties the group, so nothing else keeps it alive.
    graph->axisSet()->setAxes({y});
    x.reset();
    EXPECT_TRUE(group->sublayers().empty());
    EXPECT_TRUE(gridLines.expired());

    // A grid-line layer whose axis is gone draws nothing.
    auto orphan = std::make_shared<ChartGridLines>();
    {
        auto gone = std::make_shared<TestAxis>();
        // setAxis keeps no strong hold, so once the axis dies axis() gives null and rendering must
        // simply draw nothing.
        orphan->setAxis(gone);
    }
    EXPECT_EQ(nullptr, orphan->axis());
    orphan->renderAsVectorInContext(bitmap(4, 4));
}

class LabelTouchDelegate : public ChartAxisDelegate {
public:
    std::vector<std::string> calls;
    // Both checks answer true, so the axis sends both callbacks for a single touch.
    bool respondsToAxisLabelWasSelected() const override { return true; }
    bool respondsToAxisLabelWasSelectedWithEvent() const override { return true; }
    void axisLabelWasSelected(ChartAxis*, ChartAxisLabel* label) override { calls.push_back("plain " + S(label->tickLocation())); }
    void axisLabelWasSelectedWithEvent(ChartAxis*, ChartAxisLabel* label, UIEvent*) override
    {
        calls.push_back("with event " + S(label->tickLocation()));
    }
};

TEST_F(AxisGraphTest, ATouchOnAShownLabelReachesTheDelegateInBothForms)
{
    LabelTouchDelegate delegate;
    x->setDelegate(&delegate);
    graph->layoutAndRenderInContext(bitmap(200, 150));
    auto two = std::find_if(x->axisLabels().begin(), x->axisLabels().end(),
                            [](const auto& label) { return S(label->tickLocation()) == "2"; });
    ASSERT_NE(x->axisLabels().end(), two);
    const auto& content = (*two)->contentLayer();
    const CGRect bounds = content->bounds();
    // Label 2's centre is taken in its content layer's bounds and converted to graph coordinates,
    // where the graph's down event begins.
    const CGPoint centre = graph->convertPointFromLayer(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), content.get());

    EXPECT_TRUE(graph->pointingDeviceDownEvent(nullptr, centre));
    // The graph passes the hit to the axis, which calls the plain form before the event form.
    EXPECT_EQ((std::vector<std::string>{"plain 2", "with event 2"}), delegate.calls);

    delegate.calls.clear();
    // Hiding either the label's layer or the whole axis stops the hit, and no callback runs.
    content->setHidden(true);
    EXPECT_FALSE(x->pointingDeviceDownEvent(nullptr, centre)) << "a hidden label";
    content->setHidden(false);
    x->setHidden(true);
    EXPECT_FALSE(x->pointingDeviceDownEvent(nullptr, centre)) << "a hidden axis";
    EXPECT_TRUE(delegate.calls.empty());
    x->setDelegate(nullptr);
}

TEST_F(AxisGraphTest, LabelLayersGoIntoTheLabelGroupAtTheAxissPlace)
{
    graph->layoutAndRenderInContext(bitmap(200, 150));
    auto group = graph->plotAreaFrame()->plotArea()->axisLabelGroup();
    ASSERT_NE(nullptr, group);
    // Both axes share one label group in the plot area, one sublayer per label.
    EXPECT_EQ(x->axisLabels().size() + y->axisLabels().size(), group->sublayers().size());
    // The x axis comes first: its first label went in at 0 and each later one below it.
    EXPECT_EQ((*x->axisLabels().rbegin())->contentLayer(), group->sublayers().front());
    // Clearing an axis's labels takes their layers out of the group, and once no axis has labels
    // the plot area drops the group.
    x->setAxisLabels({});
    EXPECT_EQ(y->axisLabels().size(), group->sublayers().size());
    y->setAxisLabels({});
    EXPECT_EQ(nullptr, graph->plotAreaFrame()->plotArea()->axisLabelGroup()) << "no axis has labels";
}

// Most properties are set away from their defaults, so the round trip shows each one was archived.
TEST_F(AxisGraphTest, AnAxisArchivedAndDecodedKeepsItsProperties)
{
    x->setLabelingPolicy(ChartAxisLabelingPolicyAutomatic);
    x->setPreferredNumberOfMajorTicks(3);
    x->setMajorIntervalLength(D("0.5"));
    x->setLabelOffset(7);
    x->setTitle("Reps");
    x->setTitleLocation(D("1.5"));
    x->setLabelExclusionRanges({ChartPlotRange::plotRangeWithLocation(D("1"), D("0.5"))});
    x->setAlternatingBandFills({ChartColor::redColor(), nullptr});
    x->setMajorGridLineStyle(ChartLineStyle::lineStyle());
    // Rendering first builds ticks and labels, so their counts can be compared after decoding.
    graph->layoutAndRenderInContext(bitmap(200, 150));

    auto decoded = archivedAndDecoded<TestAxis>(x);
    ASSERT_NE(nullptr, decoded);
    EXPECT_EQ(ChartAxisLabelingPolicyAutomatic, decoded->labelingPolicy());
    EXPECT_EQ(3u, decoded->preferredNumberOfMajorTicks());
    EXPECT_EQ("0.5", S(decoded->majorIntervalLength()));
    EXPECT_EQ(7.0, decoded->labelOffset());
    EXPECT_EQ(std::optional<std::string>("Reps"), decoded->title());
    EXPECT_EQ("1.5", S(decoded->titleLocation()));
    EXPECT_EQ(texts(x->majorTickLocations()), texts(decoded->majorTickLocations()));
    EXPECT_EQ(x->axisLabels().size(), decoded->axisLabels().size());
    EXPECT_EQ(1u, decoded->labelExclusionRanges().size());
    ASSERT_EQ(2u, decoded->alternatingBandFills().size());
    EXPECT_EQ(nullptr, decoded->alternatingBandFills()[1]);
    EXPECT_NE(nullptr, decoded->majorGridLineStyle());
    EXPECT_NE(nullptr, decoded->labelFormatter());
    EXPECT_EQ(nullptr, decoded->plotArea()) << "the plot area comes back only with an archive that holds it";
    // An unset title rotation comes back as NaN, not as zero.
    EXPECT_TRUE(std::isnan(decoded->titleRotation()));
}

}  // namespace
