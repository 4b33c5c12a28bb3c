/*
 * Tests ChartConstraints and ChartLimitBand. Constraints of three kinds (fixed to the lower bound,
 * fixed to the upper bound, relative) come from factory functions. Each kind places a position
 * with positionForLowerBound, compares with isEqualToConstraint, and archives under the public
 * class name with keys that pick the kind again on decoding. A bare ChartConstraints has no kind:
 * it gives NaN and copies to null. The last test checks that a limit band holds its range and fill
 * by pointer, deep-copies them, archives them and prints a description.
 */
#include "framework/Source/ChartConstraints.h"

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLimitBand.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSException.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

class ChartConstraintsTest : public ChartStyleTest {};

using Make = std::shared_ptr<ChartConstraints> (*)(double);

TEST_F(ChartConstraintsTest, EachKindPlacesItsPositionBetweenTheBounds)
{
    struct Case {
        const char* name;
        Make make;
        double offset, lower, upper, expected;
    };
    // Each row gives the factory, its offset, the bounds and the position expected from them.
    const Case cases[] = {
        {"lower offset", ChartConstraints::constraintWithLowerOffset, 10, 0, 100, 10},
        {"upper offset", ChartConstraints::constraintWithUpperOffset, 10, 0, 100, 90},
        {"relative offset", ChartConstraints::constraintWithRelativeOffset, 0.5, 0, 100, 50},
        {"relative beyond the upper bound", ChartConstraints::constraintWithRelativeOffset, 1.5, 10, 20, 25},
        {"equal bounds, lower", ChartConstraints::constraintWithLowerOffset, 3, 7, 7, 10},
        {"equal bounds, upper", ChartConstraints::constraintWithUpperOffset, 3, 7, 7, 4},
        {"equal bounds, relative", ChartConstraints::constraintWithRelativeOffset, 0.3, 7, 7, 7},
        // One rounding: 0.49999999999999994, where a product and a sum give 0.5.
        {"relative is one fused multiply-add", ChartConstraints::constraintWithRelativeOffset, 1.0 / 3, 0.1, 1.3, 0.49999999999999994},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.make(c.offset)->positionForLowerBound(c.lower, c.upper), c.expected) << "case " << c.name;
        // The copy must place positions the same way, so it keeps both the kind and the offset.
        EXPECT_EQ(c.make(c.offset)->copy()->positionForLowerBound(c.lower, c.upper), c.expected) << "case " << c.name;
    }
    // A constraint with no kind places nothing (NaN) and copies to null.
    EXPECT_TRUE(std::isnan(ChartConstraints().positionForLowerBound(0, 1)));
    EXPECT_FALSE(ChartConstraints().copy());
}

TEST_F(ChartConstraintsTest, ALowerBoundAboveTheUpperBoundFailsTheAssertion)
{
    // Only the lower-offset and relative kinds are checked here for a lower bound of 2 above an
    // upper bound of 1.
    for (Make make : {ChartConstraints::constraintWithLowerOffset, ChartConstraints::constraintWithRelativeOffset}) {
        try {
            (void)make(1)->positionForLowerBound(2, 1);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "no exception";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "lowerBound must be less than or equal to upperBound");
        }
    }
}

TEST_F(ChartConstraintsTest, EqualityNeedsTheSameKindBoundAndOffset)
{
    struct Case {
        const char* name;
        std::shared_ptr<ChartConstraints> a, b;
        bool equal;
    };
    // One bare constraint is used on both sides of a case, to compare it with itself.
    auto plain = std::make_shared<ChartConstraints>();
    const Case cases[] = {
        {"two lower offsets", ChartConstraints::constraintWithLowerOffset(5), ChartConstraints::constraintWithLowerOffset(5), true},
        {"other offsets", ChartConstraints::constraintWithLowerOffset(5), ChartConstraints::constraintWithLowerOffset(6), false},
        {"lower against upper", ChartConstraints::constraintWithLowerOffset(5), ChartConstraints::constraintWithUpperOffset(5), false},
        {"fixed against relative", ChartConstraints::constraintWithLowerOffset(0.5),
         ChartConstraints::constraintWithRelativeOffset(0.5), false},
        {"two relative", ChartConstraints::constraintWithRelativeOffset(0.5), ChartConstraints::constraintWithRelativeOffset(0.5), true},
        {"a kind against none", ChartConstraints::constraintWithRelativeOffset(0), plain, false},
        {"none against itself", plain, plain, true},
        {"two without a kind", plain, std::make_shared<ChartConstraints>(), false},
    };
    // Each pair is checked in both directions, so equality has to be symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->isEqualToConstraint(c.b.get()), c.equal) << "case " << c.name;
        EXPECT_EQ(c.b->isEqualToConstraint(c.a.get()), c.equal) << "case " << c.name;
    }
    // Comparing with a null pointer is always false.
    EXPECT_FALSE(ChartConstraints::constraintWithLowerOffset(1)->isEqualToConstraint(nullptr));
}

TEST_F(ChartConstraintsTest, ArchivesNameThePublicClassAndTheirKeysChooseTheKind)
{
    for (Make make : {ChartConstraints::constraintWithLowerOffset, ChartConstraints::constraintWithUpperOffset,
                      ChartConstraints::constraintWithRelativeOffset}) {
        auto constraint = make(0.75);
        Value archive = archiveOf(constraint);
        // The root is recorded as the public ChartConstraints class, yet the decoded object has
        // the concrete type of the original, so the stored keys choose the kind.
        EXPECT_EQ(*rootEntries(archive).get("$class")->asString(), "ChartConstraints");
        auto decodedConstraint = decoded<ChartConstraints>(archive);
        ASSERT_TRUE(decodedConstraint);
        EXPECT_EQ(typeid(*decodedConstraint), typeid(*constraint));
        EXPECT_TRUE(decodedConstraint->isEqualToConstraint(constraint.get()));
    }
    Value fixed = archiveOf(ChartConstraints::constraintWithUpperOffset(4));
    EXPECT_EQ(rootEntries(fixed).get("_ChartConstraintsFixed.offset")->doubleValue(), 4.0);
    // Which bound a fixed constraint is tied to is stored as a boolean, false for the upper bound.
    EXPECT_TRUE(rootEntries(fixed).get("_ChartConstraintsFixed.isFixedToLower")->isBool());
    EXPECT_FALSE(rootEntries(fixed).get("_ChartConstraintsFixed.isFixedToLower")->boolValue());
    Value relative = archiveOf(ChartConstraints::constraintWithRelativeOffset(0.25));
    EXPECT_EQ(rootEntries(relative).get("_ChartConstraintsRelative.offset")->doubleValue(), 0.25);

    // A bare constraint round-trips as a plain ChartConstraints that still gives NaN.
    auto none = archivedAndDecoded<ChartConstraints>(std::make_shared<ChartConstraints>());
    ASSERT_TRUE(none);
    EXPECT_EQ(typeid(*none), typeid(ChartConstraints));
    EXPECT_TRUE(std::isnan(none->positionForLowerBound(0, 1)));
}

TEST_F(ChartConstraintsTest, ALimitBandPairsARangeWithAFill)
{
    // A range with location 1 and length 2.
    auto range = ChartMutablePlotRange::plotRangeWithLocation(ChartDecimalFromInt(1), ChartDecimalFromInt(2));
    auto fill = ChartFill::fillWithColor(ChartColor::redColor());
    auto band = ChartLimitBand::limitBandWithRange(range, fill);
    EXPECT_EQ(band->range(), range);   // held, not copied
    EXPECT_EQ(band->fill(), fill);

    auto copy = band->copy();
    // The copy has its own range and fill objects rather than the band's.
    EXPECT_NE(copy->range(), range);
    EXPECT_TRUE(copy->range()->isEqualToRange(range.get()));
    EXPECT_NE(copy->fill(), fill);
    band->setRange(ChartPlotRange::plotRangeWithLocation(ChartDecimalFromInt(5), ChartDecimalFromInt(1)));
    range->setLocation(ChartDecimalFromInt(9));
    // Replacing the band's range and moving the original range to 9 leave the copy's location at
    // 1.
    EXPECT_EQ(copy->range()->locationDouble(), 1.0);

    // The copy is archived so the decoded range can be compared with one known to be unchanged.
    auto decodedBand = archivedAndDecoded<ChartLimitBand>(copy);
    ASSERT_TRUE(decodedBand);
    ASSERT_TRUE(decodedBand->range());
    EXPECT_TRUE(decodedBand->range()->isEqualToRange(copy->range().get()));
    ASSERT_TRUE(decodedBand->fill());
    EXPECT_TRUE(decodedBand->fill()->isOpaque());

    const std::string text = copy->description();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(<<ChartLimitBand: 0x[0-9a-f]+> with range: <<ChartPlotRange: 0x[0-9a-f]+> \{1, 2\}> and fill: <ChartFillColor: 0x[0-9a-f]+>>)")))
        << text;
    // A band with no range and no fill prints "(null)" for both.
    EXPECT_NE(ChartLimitBand(nullptr, nullptr).description().find("with range: (null) and fill: (null)>"), std::string::npos);
}

}  // namespace
