/*
 * Tests the chart utility functions: conversions between decimals and integer or floating types,
 * decimal arithmetic, comparison, NaN, min, max and abs, the orthogonal coordinate, colour
 * components, text forms of points and rectangles, pixel alignment in image contexts, rounded
 * rectangle paths, attributed text drawing and the number extensions. Most tests check a result's
 * text form or its exact bytes. The two cache tests depend on each other: the first fills entries
 * and the second expects them empty again, so fill state must not carry from one test to the next.
 */
#include "framework/Source/ChartUtilities.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using chart_test::D;
using chart_test::S;

// Compares the whole NSDecimal bit for bit. Two equal values in different forms, such as compact
// and non-compact, therefore differ, which lets a test tell which argument a function returned.
bool sameBytes(const NSDecimal& a, const NSDecimal& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ChartDecimalCache : public TrxTest {};

TEST_F(ChartDecimalCache, SmallIntegersFillTheCacheOnFirstUse)
{
    // Entry 3 is filled only on the first conversion of 3, and the second call must give back the
    // identical bytes.
    EXPECT_FALSE(ChartDecimalCacheIsFilled(3));
    NSDecimal first = ChartDecimalFromInteger(3);
    EXPECT_TRUE(ChartDecimalCacheIsFilled(3));
    EXPECT_TRUE(sameBytes(ChartDecimalFromInteger(3), first));
    // Every integer function shares the table: the same entry answers for another width.
    EXPECT_TRUE(sameBytes(ChartDecimalFromUInt8(3), first));
    EXPECT_EQ(S(first), "3");

    EXPECT_EQ(S(ChartDecimalFromInteger(4)), "4");
    EXPECT_EQ(S(ChartDecimalFromInteger(-1)), "-1");
    EXPECT_EQ(S(ChartDecimalFromInt8(-1)), "-1");   // unsigned 255 is above 3: no cache
    // Converting 3, 4 and -1 fills no other entry: only a value that is asked for gets cached.
    for (int v : {0, 1, 2}) EXPECT_FALSE(ChartDecimalCacheIsFilled(v)) << v;
    // An unsigned 64-bit zero also goes through the shared table and fills entry 0.
    EXPECT_EQ(S(ChartDecimalFromUInt64(0)), "0");
    EXPECT_TRUE(ChartDecimalCacheIsFilled(0));
}

TEST_F(ChartDecimalCache, StartsEmptyInEveryTest)
{
    // The previous test filled entries 0 and 3, so this checks that a new test starts with the
    // cache cleared.
    for (int v : {0, 1, 2, 3}) EXPECT_FALSE(ChartDecimalCacheIsFilled(v)) << v;
}

TEST(ChartDecimalFromNumbers, IntegersOfEveryWidthAreExact)
{
    // The extremes of each width convert exactly, including INT64_MIN, whose magnitude does not
    // fit in int64, and UINT64_MAX, which is above the signed range.
    EXPECT_EQ(S(ChartDecimalFromInt8(INT8_MIN)), "-128");
    EXPECT_EQ(S(ChartDecimalFromInt16(INT16_MIN)), "-32768");
    EXPECT_EQ(S(ChartDecimalFromInt32(INT32_MIN)), "-2147483648");
    EXPECT_EQ(S(ChartDecimalFromInt(INT32_MAX)), "2147483647");
    EXPECT_EQ(S(ChartDecimalFromInt64(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(S(ChartDecimalFromInteger(INT64_MAX)), "9223372036854775807");
    EXPECT_EQ(S(ChartDecimalFromUInt8(UINT8_MAX)), "255");
    EXPECT_EQ(S(ChartDecimalFromUInt16(UINT16_MAX)), "65535");
    EXPECT_EQ(S(ChartDecimalFromUInt32(UINT32_MAX)), "4294967295");
    EXPECT_EQ(S(ChartDecimalFromUInt64(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(S(ChartDecimalFromUnsignedInteger(UINT64_MAX)), "18446744073709551615");
}

TEST(ChartDecimalFromNumbers, FloatingPointKeepsSixFractionDigits)
{
    struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.1234567, "0.123457"}, {1e-7, "0"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {-0.0000004, "0"},
        {123456789012.75, "123456789012.75"}, {1e20, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {HUGE_VAL, "NaN"}, {-HUGE_VAL, "NaN"},
    };
    // Values round to six fraction digits: 0.1234567 rounds up on its seventh digit to 0.123457,
    // 1e-7 and -0.0000004 become "0" with no minus sign, 123456789012.75 keeps its two fraction
    // digits, and NaN and both infinities become the decimal NaN.
    for (const auto& c : cases) {
        EXPECT_EQ(S(ChartDecimalFromDouble(c.value)), c.expected) << c.value;
        // The CGFloat conversion must give the same text as the double one for every case.
        EXPECT_EQ(S(ChartDecimalFromCGFloat(c.value)), c.expected) << c.value;
    }
    EXPECT_EQ(S(ChartDecimalFromFloat(0.1f)), "0.1");   // widened: 0.100000001490116... to six places
    EXPECT_EQ(S(ChartDecimalFromFloat(std::numeric_limits<float>::infinity())), "NaN");
}

TEST(ChartDecimalToNumbers, ConvertThroughTheNumberAccessors)
{
    EXPECT_EQ(ChartDecimalInt8Value(D("300")), 44);   // the low byte of 300
    // The fraction is dropped toward zero: -2.9 gives -2, not -3.
    EXPECT_EQ(ChartDecimalInt8Value(D("-2.9")), -2);
    // Out of range, a value wraps: -32769 becomes 32767. By contrast 1e30 saturates at INT64_MAX.
    EXPECT_EQ(ChartDecimalInt16Value(D("-32769")), 32767);
    EXPECT_EQ(ChartDecimalInt32Value(D("4294967301")), 5);   // only the low 32 bits of longValue
    EXPECT_EQ(ChartDecimalInt64Value(D("1e30")), INT64_MAX);
    // 256 wraps to 0 in eight bits, and -1 wraps to UINT32_MAX in 32.
    EXPECT_EQ(ChartDecimalUInt8Value(D("256")), 0);
    EXPECT_EQ(ChartDecimalUInt16Value(D("65535.9")), 65535);
    EXPECT_EQ(ChartDecimalUInt32Value(D("-1")), UINT32_MAX);
    EXPECT_EQ(ChartDecimalUInt64Value(D("18446744073709551615")), UINT64_MAX);
    // NaN gives 0 as an integer but stays NaN as a double, as the last check shows.
    EXPECT_EQ(ChartDecimalInt64Value(D("NaN")), 0);
    EXPECT_EQ(ChartDecimalFloatValue(D("0.1")), 0.1f);
    EXPECT_EQ(ChartDecimalDoubleValue(D("0.1")), 0.1);
    EXPECT_EQ(ChartDecimalCGFloatValue(D("-2.5")), -2.5);
    EXPECT_TRUE(std::isnan(ChartDecimalDoubleValue(D("NaN"))));
}

TEST(ChartDecimalArithmetic, RoundsHalfToEven)
{
    // Decimal arithmetic gives exactly 0.3 here, where binary doubles would not.
    EXPECT_EQ(S(ChartDecimalAdd(D("0.1"), D("0.2"))), "0.3");
    EXPECT_EQ(S(ChartDecimalSubtract(D("1"), D("2.5"))), "-1.5");
    EXPECT_EQ(S(ChartDecimalMultiply(D("1.5"), D("-4"))), "-6");
    // Division keeps 38 significant digits, so the last 6 rounds up to 7.
    EXPECT_EQ(S(ChartDecimalDivide(D("2"), D("3"))), "0.66666666666666666666666666666666666667");
    // 38 nines + 0.5: the half goes to the even neighbour, a carry into the 39th digit.
    EXPECT_EQ(S(ChartDecimalAdd(D("99999999999999999999999999999999999999"), D("0.5"))),
              "100000000000000000000000000000000000000");
    // The 38-digit value ends in the even digit 8, so adding a half rounds back down to it.
    EXPECT_EQ(S(ChartDecimalAdd(D("99999999999999999999999999999999999998"), D("0.5"))),
              "99999999999999999999999999999999999998");
    // Division by zero gives NaN rather than raising, and NaN carries through later arithmetic.
    EXPECT_EQ(S(ChartDecimalDivide(D("1"), D("0"))), "NaN");
    EXPECT_EQ(S(ChartDecimalAdd(D("NaN"), D("1"))), "NaN");
}

// Expected results of the five comparisons of left against right.
struct ComparisonCase {
    const char* left;
    const char* right;
    bool greater, greaterOrEqual, less, lessOrEqual, equal;
};

class ChartDecimalComparison : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(ChartDecimalComparison, FollowsTheDecimalOrder)
{
    const ComparisonCase& c = GetParam();
    NSDecimal a = D(c.left), b = D(c.right);
    EXPECT_EQ(ChartDecimalGreaterThan(a, b), c.greater);
    EXPECT_EQ(ChartDecimalGreaterThanOrEqualTo(a, b), c.greaterOrEqual);
    EXPECT_EQ(ChartDecimalLessThan(a, b), c.less);
    EXPECT_EQ(ChartDecimalLessThanOrEqualTo(a, b), c.lessOrEqual);
    EXPECT_EQ(ChartDecimalEquals(a, b), c.equal);
}

// 2.50 and 2.5 compare equal despite their different forms; NaN equals NaN and orders below -5.
INSTANTIATE_TEST_SUITE_P(Cases, ChartDecimalComparison, ::testing::Values(
    ComparisonCase{"1", "2", false, false, true, true, false},
    ComparisonCase{"2.50", "2.5", false, true, false, true, true},
    ComparisonCase{"-1", "-2", true, true, false, false, false},
    ComparisonCase{"NaN", "NaN", false, true, false, true, true},
    ComparisonCase{"NaN", "-5", false, false, true, true, false}));

TEST(ChartDecimalHelpers, NaNMinMaxAndAbs)
{
    // The NaN form is length 0 with the sign bit set, which NSDecimalIsNotANumber recognises.
    NSDecimal nan = ChartDecimalNaN();
    EXPECT_TRUE(NSDecimalIsNotANumber(&nan));
    EXPECT_EQ(nan.length, 0u);
    EXPECT_EQ(nan.isNegative, 1u);

    EXPECT_EQ(S(ChartDecimalMin(D("1"), D("2"))), "1");
    EXPECT_EQ(S(ChartDecimalMax(D("1"), D("2"))), "2");
    // Equal values: the second argument, told apart here by its form (2.50 against 2.5).
    NSDecimal a = D("2.5");
    // The same value as a, with isCompact cleared so its bytes differ from a's.
    NSDecimal b = D("2.5");
    b.isCompact = 0;
    EXPECT_TRUE(sameBytes(ChartDecimalMin(a, b), b));
    EXPECT_TRUE(sameBytes(ChartDecimalMax(a, b), b));

    EXPECT_EQ(S(ChartDecimalAbs(D("-2.5"))), "2.5");
    EXPECT_EQ(S(ChartDecimalAbs(D("2.5"))), "2.5");
    NSDecimal zero = D("0");
    // Abs of zero must return the very same bytes, with no sign change.
    EXPECT_TRUE(sameBytes(ChartDecimalAbs(zero), zero));
    // NaN carries the sign bit, so clearing the sign could turn it into zero; abs must keep it
    // NaN.
    EXPECT_EQ(S(ChartDecimalAbs(nan)), "NaN");
}

TEST(ChartCoordinates, OrthogonalCoordinate)
{
    EXPECT_EQ(ChartOrthogonalCoordinate(ChartCoordinateX), ChartCoordinateY);
    EXPECT_EQ(ChartOrthogonalCoordinate(ChartCoordinateY), ChartCoordinateX);
    // A value that is neither X nor Y, here 2, gives X.
    EXPECT_EQ(ChartOrthogonalCoordinate(ChartCoordinate(2)), ChartCoordinateX);
}

}  // namespace

#include "framework/Source/NSAttributedStringExtensions.h"
#include "framework/Source/NSNumberExtensions.h"
#include "platform/graphics/UIGraphics.h"

namespace {

TEST(ChartColorComponents, GrayAndRGBColors)
{
    // A gray colour expands to three equal components, with its alpha kept.
    EXPECT_EQ(ChartRGBAColorFromCGColor(CGColorCreateGenericGray(0.3, 0.5)), (ChartRGBAColor{0.3, 0.3, 0.3, 0.5}));
    EXPECT_EQ(ChartRGBAColorFromCGColor(CGColorCreateGenericRGB(0.1, 0.2, 0.3, 0.4)), (ChartRGBAColor{0.1, 0.2, 0.3, 0.4}));
}

TEST(ChartTextForms, PointsAndRectangles)
{
    EXPECT_EQ(ChartStringFromPoint(CGPointMake(1.5, -2)), "{1.5, -2}");
    // Components print with at most six significant digits and switch to exponent form: 1e-7
    // prints as 1e-07 and 1234567 as 1.23457e+06.
    EXPECT_EQ(ChartStringFromRect(CGRectMake(0.25, 1e-7, 100, 1234567)), "{{0.25, 1e-07}, {100, 1.23457e+06}}");
    // The squared distance needs no square root: (4-1)^2 + (-2-2)^2 = 9 + 16 = 25.
    EXPECT_EQ(ChartSquareOfDistanceBetweenPoints(CGPointMake(1, 2), CGPointMake(4, -2)), 25.0);
}

// An image context of the given scale: user space is flipped and not translated, so user to device
// is a plain scale.
class ChartPixelAlignment : public TrxTest {
protected:
    // The context is taken before UIGraphicsEndImageContext, so on return it is no longer the
    // current context; the tests pass it to the functions explicitly.
    CGContextRef contextOfScale(CGFloat scale)
    {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 40), false, scale);
        CGContextRef context = UIGraphicsGetCurrentContext();
        UIGraphicsEndImageContext();
        return context;
    }
};

TEST_F(ChartPixelAlignment, PointsGoToPixelCentresOrCorners)
{
    CGContextRef context = contextOfScale(2);
    // At scale 2, 10.3 is device 20.6. The plain form moves it to the pixel centre 20.5, back to
    // 10.25; the integral form moves it to the pixel corner 21, back to 10.5. This holds for x and
    // y alike.
    EXPECT_EQ(ChartAlignPointToUserSpace(context, CGPointMake(10.3, 10.3)), CGPointMake(10.25, 10.25));
    EXPECT_EQ(ChartAlignIntegralPointToUserSpace(context, CGPointMake(10.3, 10.3)), CGPointMake(10.5, 10.5));
    EXPECT_EQ(ChartAlignPointToUserSpace(context, CGPointMake(-1.3, 0)), CGPointMake(-1.25, -0.25));   // round(-0.5) is -1
}

TEST_F(ChartPixelAlignment, RectanglesGetEdgesOnPixelCentresOrCorners)
{
    CGContextRef identity = contextOfScale(1);
    // Both edges go to pixel centres: x 0.2 goes to 0.5 and the far edge 10.8 goes to 10.5, giving
    // width 10. With width 10.9 the far edge 11.1 goes to 11.5, giving width 11.
    EXPECT_EQ(ChartAlignRectToUserSpace(identity, CGRectMake(0.2, 0.2, 10.6, 10.6)), CGRectMake(0.5, 0.5, 10, 10));
    EXPECT_EQ(ChartAlignRectToUserSpace(identity, CGRectMake(0.2, 0.2, 10.9, 10.9)), CGRectMake(0.5, 0.5, 11, 11));
    // The integral form rounds each edge to a pixel corner: x 0.2 becomes 0 and 10.8 becomes 11,
    // giving width 11; y 0.6 becomes 1 and 11.2 becomes 11, giving height 10.
    EXPECT_EQ(ChartAlignIntegralRectToUserSpace(identity, CGRectMake(0.2, 0.6, 10.6, 10.6)), CGRectMake(0, 1, 11, 10));
    CGContextRef doubled = contextOfScale(2);
    // At scale 2, 0.2 is device 0.4, which rounds to 0; 10.8 is device 21.6, which rounds to 22,
    // back to 11.
    EXPECT_EQ(ChartAlignIntegralRectToUserSpace(doubled, CGRectMake(0.2, 0.2, 10.6, 10.6)), CGRectMake(0, 0, 11, 11));
}

TEST(ChartRoundedRect, RadiusIsClampedToHalfTheShorterSide)
{
    const CGRect rect = CGRectMake(0, 0, 10, 4);
    // Radius 5 is more than half the short side of 4, so the bounding box still matches the
    // rectangle.
    CGPathRef path = ChartCreateRoundedRectPath(rect, 5);
    EXPECT_EQ(CGPathGetPathBoundingBox(path), rect);
    // Radius 2: the corner arcs are half circles of the short sides.
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, CGPointMake(0.3, 0.3), false));
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, CGPointMake(2, 0.1), false));
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, CGPointMake(0.1, 2), false));
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, CGPointMake(0.1, 1.2), false));
    EXPECT_TRUE(CGPathContainsPoint(ChartCreateRoundedRectPath(rect, 1), nullptr, CGPointMake(0.1, 1.2), false));

    // A zero or negative radius gives a plain rectangle path.
    for (CGFloat radius : {0.0, -3.0}) {
        CGRect plain;
        EXPECT_TRUE(CGPathIsRect(ChartCreateRoundedRectPath(rect, radius), &plain)) << radius;
        EXPECT_EQ(plain, rect);
    }
}

TEST_F(ChartPixelAlignment, RoundedRectIsAddedToTheContextPath)
{
    CGContextRef context = contextOfScale(1);
    ChartAddRoundedRectPath(context, CGRectMake(2, 3, 10, 4), 1);
    // At scale 1 the path added to the context has exactly the rectangle as its bounds.
    EXPECT_EQ(CGContextGetPathBoundingBox(context), CGRectMake(2, 3, 10, 4));
}

TEST_F(ChartPixelAlignment, AttributedTextDrawingLeavesTheCurrentContextAsItWas)
{
    CGContextRef outer = contextOfScale(1);
    UIGraphicsPushContext(outer);
    // Beginning the image context makes target current on top of outer; the pop right after leaves
    // outer current again before the drawing.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(60, 30), false, 1);
    CGContextRef target = UIGraphicsGetCurrentContext();
    UIGraphicsPopContext();

    NSTextAttributes attributes;
    attributes.foregroundColor = UIColor::blackColor();
    ChartPlatformSpecificAttributedStringExtensions::drawInRect(NSAttributedString("Hg", attributes),
                                                                 CGRectMake(0, 0, 60, 30), target);
    // Drawing into target must restore outer as the current context, which the next pop then
    // removes.
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsPopContext();

    int inked = 0;
    CGImageRef image = CGBitmapContextCreateImage(target);
    for (size_t y = 0; y < 30; ++y)
        for (size_t x = 0; x < 60; ++x) inked += CGImageGetPixel(image, x, y).a > 0;
    EXPECT_GT(inked, 10);
}

TEST(ChartNumberExtensions, CGFloatNumbersAndDecimalNumbers)
{
    auto number = ChartExtensions::numberWithCGFloat(2.5);
    // A CGFloat number is stored as a double, type code "d".
    EXPECT_STREQ(number->objCType(), "d");
    EXPECT_EQ(ChartExtensions::cgFloatValue(*number), 2.5);

    auto asDecimal = ChartExtensions::decimalNumber(number);
    EXPECT_EQ(asDecimal->stringValue(), "2.5");
    std::shared_ptr<NSNumber> decimal = NSDecimalNumber::decimalNumberWithString("0.1");
    EXPECT_EQ(ChartExtensions::decimalNumber(decimal), decimal);   // exactly a decimal number: itself
    // Given as an NSDecimalNumber, the overload returns a different object with an equal value.
    auto copy = ChartExtensions::decimalNumber(std::static_pointer_cast<NSDecimalNumber>(decimal));
    EXPECT_NE(copy, decimal);
    EXPECT_TRUE(copy->isEqualToNumber(*decimal));

    using namespace ChartPlatformSpecificNumberExtensions;
    auto one = NSNumber::numberWithInt(1), two = NSNumber::numberWithDouble(2);
    EXPECT_TRUE(isLessThan(*one, *two));
    EXPECT_TRUE(isLessThanOrEqualTo(*one, *one));
    EXPECT_FALSE(isGreaterThan(*one, *two));
    EXPECT_TRUE(isGreaterThanOrEqualTo(*two, *one));
}

}  // namespace
