#include "framework/Source/ChartUtilities.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

NSDecimal D(const char* text)
{
    if (std::string(text) == "NaN") return NSDecimalNotANumber();
    NSDecimal d;
    EXPECT_TRUE(NSDecimalFromString(text, &d)) << text;
    return d;
}

std::string S(const NSDecimal& d) { return NSDecimalString(&d); }

bool sameBytes(const NSDecimal& a, const NSDecimal& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ChartDecimalCache : public TrxTest {};

TEST_F(ChartDecimalCache, SmallIntegersFillTheCacheOnFirstUse)
{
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
    for (int v : {0, 1, 2}) EXPECT_FALSE(ChartDecimalCacheIsFilled(v)) << v;
    EXPECT_EQ(S(ChartDecimalFromUInt64(0)), "0");
    EXPECT_TRUE(ChartDecimalCacheIsFilled(0));
}

TEST_F(ChartDecimalCache, StartsEmptyInEveryTest)
{
    for (int v : {0, 1, 2, 3}) EXPECT_FALSE(ChartDecimalCacheIsFilled(v)) << v;
}

TEST(ChartDecimalFromNumbers, IntegersOfEveryWidthAreExact)
{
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
    for (const auto& c : cases) {
        EXPECT_EQ(S(ChartDecimalFromDouble(c.value)), c.expected) << c.value;
        EXPECT_EQ(S(ChartDecimalFromCGFloat(c.value)), c.expected) << c.value;
    }
    EXPECT_EQ(S(ChartDecimalFromFloat(0.1f)), "0.1");   // widened: 0.100000001490116... to six places
    EXPECT_EQ(S(ChartDecimalFromFloat(std::numeric_limits<float>::infinity())), "NaN");
}

TEST(ChartDecimalToNumbers, ConvertThroughTheNumberAccessors)
{
    EXPECT_EQ(ChartDecimalInt8Value(D("300")), 44);   // the low byte of 300
    EXPECT_EQ(ChartDecimalInt8Value(D("-2.9")), -2);
    EXPECT_EQ(ChartDecimalInt16Value(D("-32769")), 32767);
    EXPECT_EQ(ChartDecimalInt32Value(D("4294967301")), 5);   // only the low 32 bits of longValue
    EXPECT_EQ(ChartDecimalInt64Value(D("1e30")), INT64_MAX);
    EXPECT_EQ(ChartDecimalUInt8Value(D("256")), 0);
    EXPECT_EQ(ChartDecimalUInt16Value(D("65535.9")), 65535);
    EXPECT_EQ(ChartDecimalUInt32Value(D("-1")), UINT32_MAX);
    EXPECT_EQ(ChartDecimalUInt64Value(D("18446744073709551615")), UINT64_MAX);
    EXPECT_EQ(ChartDecimalInt64Value(D("NaN")), 0);
    EXPECT_EQ(ChartDecimalFloatValue(D("0.1")), 0.1f);
    EXPECT_EQ(ChartDecimalDoubleValue(D("0.1")), 0.1);
    EXPECT_EQ(ChartDecimalCGFloatValue(D("-2.5")), -2.5);
    EXPECT_TRUE(std::isnan(ChartDecimalDoubleValue(D("NaN"))));
}

TEST(ChartDecimalArithmetic, RoundsHalfToEven)
{
    EXPECT_EQ(S(ChartDecimalAdd(D("0.1"), D("0.2"))), "0.3");
    EXPECT_EQ(S(ChartDecimalSubtract(D("1"), D("2.5"))), "-1.5");
    EXPECT_EQ(S(ChartDecimalMultiply(D("1.5"), D("-4"))), "-6");
    EXPECT_EQ(S(ChartDecimalDivide(D("2"), D("3"))), "0.66666666666666666666666666666666666667");
    // 38 nines + 0.5: the half goes to the even neighbour, a carry into the 39th digit.
    EXPECT_EQ(S(ChartDecimalAdd(D("99999999999999999999999999999999999999"), D("0.5"))),
              "100000000000000000000000000000000000000");
    EXPECT_EQ(S(ChartDecimalAdd(D("99999999999999999999999999999999999998"), D("0.5"))),
              "99999999999999999999999999999999999998");
    EXPECT_EQ(S(ChartDecimalDivide(D("1"), D("0"))), "NaN");
    EXPECT_EQ(S(ChartDecimalAdd(D("NaN"), D("1"))), "NaN");
}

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

INSTANTIATE_TEST_SUITE_P(Cases, ChartDecimalComparison, ::testing::Values(
    ComparisonCase{"1", "2", false, false, true, true, false},
    ComparisonCase{"2.50", "2.5", false, true, false, true, true},
    ComparisonCase{"-1", "-2", true, true, false, false, false},
    ComparisonCase{"NaN", "NaN", false, true, false, true, true},
    ComparisonCase{"NaN", "-5", false, false, true, true, false}));

TEST(ChartDecimalHelpers, NaNMinMaxAndAbs)
{
    NSDecimal nan = ChartDecimalNaN();
    EXPECT_TRUE(NSDecimalIsNotANumber(&nan));
    EXPECT_EQ(nan.length, 0u);
    EXPECT_EQ(nan.isNegative, 1u);

    EXPECT_EQ(S(ChartDecimalMin(D("1"), D("2"))), "1");
    EXPECT_EQ(S(ChartDecimalMax(D("1"), D("2"))), "2");
    // Equal values: the second argument, told apart here by its form (2.50 against 2.5).
    NSDecimal a = D("2.5");
    NSDecimal b = D("2.5");
    b.isCompact = 0;
    EXPECT_TRUE(sameBytes(ChartDecimalMin(a, b), b));
    EXPECT_TRUE(sameBytes(ChartDecimalMax(a, b), b));

    EXPECT_EQ(S(ChartDecimalAbs(D("-2.5"))), "2.5");
    EXPECT_EQ(S(ChartDecimalAbs(D("2.5"))), "2.5");
    NSDecimal zero = D("0");
    EXPECT_TRUE(sameBytes(ChartDecimalAbs(zero), zero));
    EXPECT_EQ(S(ChartDecimalAbs(nan)), "NaN");
}

TEST(ChartCoordinates, OrthogonalCoordinate)
{
    EXPECT_EQ(ChartOrthogonalCoordinate(ChartCoordinateX), ChartCoordinateY);
    EXPECT_EQ(ChartOrthogonalCoordinate(ChartCoordinateY), ChartCoordinateX);
    EXPECT_EQ(ChartOrthogonalCoordinate(ChartCoordinate(2)), ChartCoordinateX);
}

}  // namespace
