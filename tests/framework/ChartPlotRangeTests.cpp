/*
 * Tests the plot range type: a location plus a signed length held as decimals with double mirrors,
 * where a negative length runs down from the location. Cases cover the derived limits, how numbers
 * compare with a range, containment, intersection, equality and hashing. They also cover the
 * in-place union, intersection, expansion and shift of the mutable subclass, copying between the
 * two kinds, archiving, and the locale-dependent description.
 */
#include "framework/Source/ChartPlotRange.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "framework/Source/ChartMutablePlotRange.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

// Mutable counterpart of R, for the in-place operations.
std::shared_ptr<ChartMutablePlotRange> MR(const char* location, const char* length)
{
    return ChartMutablePlotRange::plotRangeWithLocation(D(location), D(length));
}

// "location, length" of a range, for comparisons that print well.
std::string L(const ChartPlotRange& range) { return S(range.location()) + ", " + S(range.length()); }

class ChartPlotRangeTest : public TrxTest {};

TEST_F(ChartPlotRangeTest, AReversedRangeRunsDownFromItsLocation)
{
    // Location 5 with length -3 covers 2 to 5: minLimit and end are 2, maxLimit is 5 and the
    // midpoint is 3.5.
    auto range = ChartPlotRange::plotRangeWithLocation(D("5"), D("-3"));
    // The base factory yields the base class, not the mutable one.
    EXPECT_EQ(typeid(*range), typeid(ChartPlotRange));
    EXPECT_EQ(S(range->minLimit()), "2");
    EXPECT_EQ(S(range->maxLimit()), "5");
    EXPECT_EQ(S(range->end()), "2");
    EXPECT_EQ(S(range->midPoint()), "3.5");
    EXPECT_EQ(range->locationDouble(), 5.0);
    EXPECT_EQ(range->lengthDouble(), -3.0);
    EXPECT_EQ(range->endDouble(), 2.0);
    EXPECT_EQ(range->minLimitDouble(), 2.0);
    EXPECT_EQ(range->maxLimitDouble(), 5.0);
    EXPECT_EQ(range->midPointDouble(), 3.5);
    // Containment includes both limits.
    for (const char* inside : {"2", "3.5", "5"}) {
        EXPECT_TRUE(range->contains(D(inside))) << inside;
        EXPECT_TRUE(range->containsDouble(std::atof(inside))) << inside;
    }
    EXPECT_FALSE(range->contains(D("1.999")));
    EXPECT_FALSE(range->contains(D("5.001")));
    EXPECT_FALSE(range->containsDouble(5.001));

    // The default range is 0, 0 and contains only its location.
    auto plain = std::make_shared<ChartPlotRange>();
    EXPECT_EQ(L(*plain), "0, 0");
    EXPECT_TRUE(plain->contains(D("0")));
    EXPECT_FALSE(plain->contains(D("0.0001")));

    // A decimal without a double form reads as NaN.
    auto nan = ChartPlotRange::plotRangeWithLocation(D("NaN"), D("1"));
    EXPECT_TRUE(std::isnan(nan->locationDouble()));
}

TEST_F(ChartPlotRangeTest, NumbersCompareBelowInsideOrAbove)
{
    struct Case {
        const char* name;
        const char* location;
        const char* length;
        double number;
        ChartPlotRangeComparisonResult expected;
    };
    // A reversed range compares against its limits, so 10, -10 still covers 0 to 10; an empty
    // range at 3 contains only 3.
    const Case cases[] = {
        {"below", "0", "10", -0.5, ChartNumberBelowRange},
        {"lower end", "0", "10", 0, ChartNumberInRange},
        {"upper end", "0", "10", 10, ChartNumberInRange},
        {"above", "0", "10", 10.5, ChartNumberAboveRange},
        {"above a reversed range", "10", "-10", 11, ChartNumberAboveRange},
        {"below a reversed range", "10", "-10", -1, ChartNumberBelowRange},
        {"empty range, larger", "3", "0", 4, ChartNumberAboveRange},
        {"empty range, smaller", "3", "0", 2, ChartNumberBelowRange},
        {"empty range, same", "3", "0", 3, ChartNumberInRange},
        {"NaN satisfies neither test", "0", "10", NAN, ChartNumberInRange},
    };
    for (const Case& c : cases) {
        auto range = MR(c.location, c.length);
        EXPECT_EQ(range->compareToDouble(c.number), c.expected) << "case " << c.name;
        // Only the double path is checked for NaN; every other number is checked as a decimal, as
        // a double number and as a decimal number.
        if (!std::isnan(c.number)) {
            const NSDecimal number = NSDecimalFromDouble(c.number);
            EXPECT_EQ(range->compareToDecimal(number), c.expected) << "case " << c.name;
            EXPECT_EQ(range->compareToNumber(*NSNumber::numberWithDouble(c.number)), c.expected) << "case " << c.name;
            EXPECT_EQ(range->compareToNumber(NSDecimalNumber(number)), c.expected) << "case " << c.name;
        }
    }

    // A decimal number is compared as a decimal, any other number as a double.
    auto precise = MR("1.00000000000000000001", "0");
    // As a decimal, 1 lies below 1.00000000000000000001.
    EXPECT_EQ(precise->compareToNumber(NSDecimalNumber(D("1"))), ChartNumberBelowRange);
    // As a double, 1.0 cannot be told apart from the location and reads as in range.
    EXPECT_EQ(precise->compareToNumber(*NSNumber::numberWithDouble(1.0)), ChartNumberInRange);
}

TEST_F(ChartPlotRangeTest, ContainmentIntersectionAndEquality)
{
    struct Case {
        const char* name;
        std::shared_ptr<ChartPlotRange> a, b;
        bool contains, intersects, equal;
    };
    // Containment and intersection compare limits, not direction, and both are closed, so ranges
    // that only touch at 1 still intersect.
    const Case cases[] = {
        {"inner range", MR("0", "10"), MR("2", "3"), true, true, false},
        {"same ends, other direction", MR("0", "10"), MR("10", "-10"), true, true, false},
        {"the same range", MR("0", "10"), MR("0", "10"), true, true, true},
        {"sticking out", MR("0", "10"), MR("5", "10"), false, true, false},
        {"touching at one end", MR("0", "1"), MR("1", "1"), false, true, false},
        {"apart", MR("0", "1"), MR("2", "1"), false, false, false},
        {"outer range", MR("2", "3"), MR("0", "10"), false, true, false},
        {"location 0 length 1 against location 1 length -1", MR("0", "1"), MR("1", "-1"), true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->containsRange(c.b.get()), c.contains) << "case " << c.name;
        EXPECT_EQ(c.a->intersectsRange(c.b.get()), c.intersects) << "case " << c.name;
        // Intersection is checked both ways because it must be symmetric.
        EXPECT_EQ(c.b->intersectsRange(c.a.get()), c.intersects) << "case " << c.name;
        EXPECT_EQ(c.a->isEqualToRange(c.b.get()), c.equal) << "case " << c.name;
        if (c.equal) {
            // Equal ranges must hash alike.
            EXPECT_EQ(c.a->hash(), c.b->hash()) << "case " << c.name;
        }
    }
    auto range = MR("0", "1");
    // A null argument answers false to all three queries.
    EXPECT_FALSE(range->containsRange(nullptr));
    EXPECT_FALSE(range->intersectsRange(nullptr));
    EXPECT_FALSE(range->isEqualToRange(nullptr));
}

TEST_F(ChartPlotRangeTest, EqualityIsOneSidedBetweenMutableAndImmutableRanges)
{
    auto immutable = ChartPlotRange::plotRangeWithLocation(D("1"), D("2"));
    auto mutableRange = MR("1", "2");
    // The test expects equality to hold one way only: an immutable range equals an equal mutable
    // one, but not the reverse, while their hashes still match.
    EXPECT_TRUE(immutable->isEqual(mutableRange.get()));
    EXPECT_FALSE(mutableRange->isEqual(immutable.get()));
    EXPECT_TRUE(mutableRange->isEqual(mutableRange.get()));
    EXPECT_TRUE(mutableRange->isEqual(MR("1", "2").get()));
    EXPECT_FALSE(immutable->isEqual(ChartColor::redColor().get()));
    EXPECT_FALSE(immutable->isEqual(nullptr));
    EXPECT_EQ(immutable->hash(), mutableRange->hash());
}

TEST_F(ChartPlotRangeTest, UnionAndIntersectionKeepTheReceiversDirection)
{
    struct Case {
        const char* name;
        const char* location;
        const char* length;
        std::shared_ptr<ChartPlotRange> other;
        const char* unionResult;
        const char* intersectionResult;
    };
    // Worked case: 10, -10 covers 0 to 10; united with 5 to 15 it covers 0 to 15 and, kept
    // reversed, is written 15, -15; the overlap 5 to 10 is written 10, -5. Disjoint ranges
    // intersect to an empty range at the receiver's location, 0, 0 or 1, 0.
    const Case cases[] = {
        {"reversed receiver", "10", "-10", MR("5", "10"), "15, -15", "10, -5"},
        {"upward receiver", "0", "10", MR("15", "-10"), "0, 15", "5, 5"},
        {"touching ranges", "0", "1", MR("1", "1"), "0, 2", "1, 0"},
        {"disjoint ranges keep the location", "0", "1", MR("2", "1"), "0, 3", "0, 0"},
        {"reversed and disjoint", "1", "-1", MR("2", "1"), "3, -3", "1, 0"},
        {"inner other range", "0", "10", MR("2", "3"), "0, 10", "2, 3"},
        {"nil changes nothing", "4", "-2", nullptr, "4, -2", "4, -2"},
    };
    for (const Case& c : cases) {
        auto united = MR(c.location, c.length);
        united->unionPlotRange(c.other.get());
        EXPECT_EQ(L(*united), c.unionResult) << "case " << c.name;
        auto intersected = MR(c.location, c.length);
        intersected->intersectionPlotRange(c.other.get());
        EXPECT_EQ(L(*intersected), c.intersectionResult) << "case " << c.name;
        // After each in-place change, the double mirrors must match the decimals.
        EXPECT_EQ(intersected->locationDouble(), std::atof(S(intersected->location()).c_str())) << "case " << c.name;
        EXPECT_EQ(intersected->lengthDouble(), std::atof(S(intersected->length()).c_str())) << "case " << c.name;
    }
}

TEST_F(ChartPlotRangeTest, ExpansionKeepsTheMiddle)
{
    struct Case {
        const char* factor;
        const char* expected;
    };
    // Factor 2 on 0 to 10 gives length 20 centred on 5, so location -5; factor -1 gives 10, -10,
    // reversing the range about the same middle.
    for (const Case& c : {Case{"2", "-5, 20"}, Case{"0.5", "2.5, 5"}, Case{"-1", "10, -10"}, Case{"1", "0, 10"}}) {
        auto range = MR("0", "10");
        range->expandRangeByFactor(D(c.factor));
        EXPECT_EQ(L(*range), c.expected) << "case factor " << c.factor;
        EXPECT_EQ(range->midPointDouble(), 5.0) << "case factor " << c.factor;
    }
}

TEST_F(ChartPlotRangeTest, ShiftsBringLocationOrEndIntoTheOtherRange)
{
    struct Case {
        const char* name;
        const char* location;
        const char* length;
        const char* shiftedLocation;
        const char* shiftedEnd;
    };
    // Into 0..10 (given reversed, so that its limits and not its location and end count).
    const Case cases[] = {
        {"below", "-5", "3", "0, 3", "-3, 3"},
        {"above", "12", "3", "10, 3", "7, 3"},
        {"inside", "4", "3", "4, 3", "4, 3"},
        {"end above, location inside", "8", "4", "8, 4", "6, 4"},
        {"reversed, end below", "1", "-3", "1, -3", "3, -3"},
    };
    auto within = MR("10", "-10");
    for (const Case& c : cases) {
        auto byLocation = MR(c.location, c.length);
        byLocation->shiftLocationToFitInRange(within.get());
        EXPECT_EQ(L(*byLocation), c.shiftedLocation) << "case " << c.name;
        auto byEnd = MR(c.location, c.length);
        byEnd->shiftEndToFitInRange(within.get());
        EXPECT_EQ(L(*byEnd), c.shiftedEnd) << "case " << c.name;
    }

    auto range = MR("1", "2");
    // Both shifts must raise the assertion exception on a null range and leave the receiver as it
    // was, as the check after the loop confirms.
    for (int which = 0; which < 2; ++which) {
        try {
            if (which == 0) range->shiftLocationToFitInRange(nullptr);
            else range->shiftEndToFitInRange(nullptr);
            ADD_FAILURE() << "no exception, shift " << which;
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: otherRange");
        }
    }
    EXPECT_EQ(L(*range), "1, 2");
}

TEST_F(ChartPlotRangeTest, CopiesChooseTheirKindAndStandAlone)
{
    auto mutableRange = MR("1", "-2");
    // A copy of a mutable range is a plain range and does not change with the original.
    std::shared_ptr<ChartPlotRange> copy = mutableRange->copy();
    EXPECT_EQ(typeid(*copy), typeid(ChartPlotRange));
    EXPECT_EQ(L(*copy), "1, -2");
    EXPECT_EQ(copy->lengthDouble(), -2.0);
    mutableRange->setLocation(D("7"));
    mutableRange->setLength(D("0.25"));
    EXPECT_EQ(L(*copy), "1, -2");
    EXPECT_EQ(mutableRange->locationDouble(), 7.0);
    EXPECT_EQ(mutableRange->lengthDouble(), 0.25);

    // A mutable copy of a plain range is mutable and does not write back into the source.
    auto again = copy->mutableCopy();
    EXPECT_EQ(typeid(*again), typeid(ChartMutablePlotRange));
    again->setLocation(D("3"));
    EXPECT_EQ(L(*copy), "1, -2");
    EXPECT_EQ(typeid(*mutableRange->mutableCopy()), typeid(ChartMutablePlotRange));
}

TEST_F(ChartPlotRangeTest, ArchivesHoldTheDecimalsAndRebuildTheDoubles)
{
    auto range = ChartPlotRange::plotRangeWithLocation(D("0.1"), D("-2.75"));
    Value archive = archiveOf(range);
    Value& entries = rootEntries(archive);
    EXPECT_TRUE(entries.get("ChartPlotRange.location"));
    EXPECT_TRUE(entries.get("ChartPlotRange.length"));
    EXPECT_EQ(entries.asDictionary()->size(), 3u);   // the two decimals and the class
    auto decodedRange = decoded<ChartPlotRange>(archive);
    ASSERT_TRUE(decodedRange);
    EXPECT_EQ(typeid(*decodedRange), typeid(ChartPlotRange));
    EXPECT_TRUE(decodedRange->isEqualToRange(range.get()));
    // The doubles are rebuilt from the decoded decimals, so 0.1 comes back equal to the double
    // literal.
    EXPECT_EQ(decodedRange->locationDouble(), 0.1);
    EXPECT_EQ(decodedRange->lengthDouble(), -2.75);

    auto decodedMutable = archivedAndDecoded<ChartMutablePlotRange>(MR("3", "4"));
    ASSERT_TRUE(decodedMutable);
    EXPECT_EQ(L(*decodedMutable), "3, 4");
    EXPECT_EQ(decodedMutable->endDouble(), 7.0);
}

TEST_F(ChartPlotRangeTest, DescriptionNamesTheRangeInTheCurrentLocale)
{
    auto range = ChartPlotRange::plotRangeWithLocation(D("2.5"), D("-1"));
    // The description wraps the class name and address, then the location and length.
    EXPECT_TRUE(std::regex_match(range->description(), std::regex(R"(<<ChartPlotRange: 0x[0-9a-f]+> \{2\.5, -1\}>)")))
        << range->description();
    // The description reads the locale when called, so under German settings the same range prints
    // 2,5.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_NE(range->description().find("{2,5, -1}"), std::string::npos) << range->description();
}

}  // namespace
