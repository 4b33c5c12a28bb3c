/*
 * Checks NSNumber and NSDecimalNumber. Conversions follow C casts, but NaN gives 0 and
 * out-of-range values saturate where a C cast would be undefined. Integers turn into exact
 * decimals and floating-point values into their shortest decimals. Text forms follow the locale,
 * and comparisons order values across kinds. The comparison cases run as a parameterized suite:
 * each is also checked reversed and, when equal, for equal hashes. decimalText turns an NSDecimal
 * into text for the decimal checks.
 */
#include "platform/foundation/NSNumber.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/NSDecimalNumber.h"

namespace {

std::string decimalText(const NSDecimal& d) { return NSDecimalString(&d); }

TEST(NSNumber, AccessorsConvertAsCDoesWithDefinedEdges)
{
    auto big = NSNumber::numberWithDouble(300.7);
    // 300.7 truncates toward zero to 300, and the char accessors then keep its low byte.
    EXPECT_EQ(big->intValue(), 300);
    EXPECT_EQ(big->charValue(), 44);   // the low byte of 300
    EXPECT_EQ(big->unsignedCharValue(), 44);
    // Truncation goes toward zero, so -2.9 gives -2, not -3.
    EXPECT_EQ(NSNumber::numberWithDouble(-2.9)->longLongValue(), -2);
    EXPECT_EQ(NSNumber::numberWithDouble(std::nan(""))->longLongValue(), 0);
    // Doubles outside the target range saturate at its bounds instead of wrapping.
    EXPECT_EQ(NSNumber::numberWithDouble(1e30)->longLongValue(), INT64_MAX);
    EXPECT_EQ(NSNumber::numberWithDouble(-1e30)->longLongValue(), INT64_MIN);
    EXPECT_EQ(NSNumber::numberWithDouble(1e30)->unsignedLongLongValue(), UINT64_MAX);
    // Between integer types the bits are kept: -1 as unsigned 32-bit is UINT32_MAX, and UINT64_MAX
    // as signed 64-bit is -1.
    EXPECT_EQ(NSNumber::numberWithInt(-1)->unsignedIntValue(), UINT32_MAX);
    EXPECT_EQ(NSNumber::numberWithUnsignedLongLong(UINT64_MAX)->longLongValue(), -1);
    // UINT64_MAX cannot be held exactly in a double and rounds to 2^64; the literal rounds to that
    // same double.
    EXPECT_EQ(NSNumber::numberWithUnsignedLongLong(UINT64_MAX)->doubleValue(), 18446744073709551615.0);
    // A float widens unchanged, so the result is 0.1f's exact value, which differs from the double
    // 0.1.
    EXPECT_EQ(NSNumber::numberWithFloat(0.1f)->doubleValue(), double(0.1f));
    EXPECT_TRUE(NSNumber::numberWithDouble(0.5)->boolValue());
    EXPECT_FALSE(NSNumber::numberWithInt(0)->boolValue());
    // The type code follows how the number was made: "c" for bool, "q" for an integer, "d" for a
    // double, and a decimal number also reports "d".
    EXPECT_STREQ(NSNumber::numberWithBool(true)->objCType(), "c");
    EXPECT_STREQ(NSNumber::numberWithInteger(1)->objCType(), "q");
    EXPECT_STREQ(NSNumber::numberWithDouble(1)->objCType(), "d");
    EXPECT_STREQ(NSDecimalNumber::one()->objCType(), "d");
}

TEST(NSNumber, DecimalValuesAreExactForIntegersAndShortestForFloatingPoint)
{
    // Floating-point values become the shortest decimal that reads back to the same value, so 0.1
    // and 0.1f both give "0.1" and not their long binary expansions.
    EXPECT_EQ(decimalText(NSNumber::numberWithDouble(0.1)->decimalValue()), "0.1");
    EXPECT_EQ(decimalText(NSNumber::numberWithFloat(0.1f)->decimalValue()), "0.1");
    // Integers convert exactly, the signed and unsigned 64-bit extremes included.
    EXPECT_EQ(decimalText(NSNumber::numberWithUnsignedLongLong(UINT64_MAX)->decimalValue()), "18446744073709551615");
    EXPECT_EQ(decimalText(NSNumber::numberWithLongLong(INT64_MIN)->decimalValue()), "-9223372036854775808");
    EXPECT_EQ(decimalText(NSNumber::numberWithBool(true)->decimalValue()), "1");
    // Infinity has no decimal form and becomes the NaN decimal.
    NSDecimal nan = NSNumber::numberWithDouble(INFINITY)->decimalValue();
    EXPECT_TRUE(NSDecimalIsNotANumber(&nan));
}

TEST(NSNumber, TextForms)
{
    EXPECT_EQ(NSNumber::numberWithInt(42)->stringValue(), "42");
    EXPECT_EQ(NSNumber::numberWithDouble(0.1)->stringValue(), "0.1");
    // A whole double prints with no fraction, and true prints as 1.
    EXPECT_EQ(NSNumber::numberWithDouble(2)->stringValue(), "2");
    EXPECT_EQ(NSNumber::numberWithBool(true)->stringValue(), "1");
    // descriptionWithLocale uses the locale's decimal comma, and description drops a decimal
    // number's trailing zeros.
    EXPECT_EQ(NSNumber::numberWithDouble(2.5)->descriptionWithLocale("de_DE"), "2,5");
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("-12.5")->descriptionWithLocale("de_DE"), "-12,5");
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("2.50")->description(), "2.5");
}

struct NumberCompareCase {
    const char* name;
    std::shared_ptr<NSNumber> left;
    std::shared_ptr<NSNumber> right;
    NSComparisonResult expected;
};

class NSNumberCompare : public ::testing::TestWithParam<NumberCompareCase> {};

TEST_P(NSNumberCompare, OrdersByValueAcrossKinds)
{
    const NumberCompareCase& c = GetParam();
    EXPECT_EQ(c.left->compare(*c.right), c.expected);
    // Swapping the operands must negate the result, which relies on ascending, same and descending
    // being -1, 0 and 1.
    EXPECT_EQ(c.right->compare(*c.left), NSComparisonResult(-c.expected));
    if (c.expected == NSOrderedSame) {
        EXPECT_EQ(c.left->hash(), c.right->hash());
        EXPECT_TRUE(c.left->isEqualToNumber(*c.right));
    }
}

// UINT64_MAX is above -1 although the two share their bits. INT64_MAX is below 2^63 held as a
// double, though converting it to double would round it up to equal. A decimal with digits beyond
// double precision sorts above the double 0.1. NaN equals NaN of either kind and sorts below other
// numbers, even -1e300. The name field becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, NSNumberCompare,
    ::testing::Values(
        NumberCompareCase{"IntAndDouble", NSNumber::numberWithInt(3), NSNumber::numberWithDouble(3.0), NSOrderedSame},
        NumberCompareCase{"UnsignedAboveSigned", NSNumber::numberWithUnsignedLongLong(UINT64_MAX),
                    NSNumber::numberWithLongLong(-1), NSOrderedDescending},
        NumberCompareCase{"Int64MaxBelowTwoTo63", NSNumber::numberWithLongLong(INT64_MAX),
                    NSNumber::numberWithDouble(9223372036854775808.0), NSOrderedAscending},
        NumberCompareCase{"DecimalAndDouble", NSDecimalNumber::decimalNumberWithString("0.1"), NSNumber::numberWithDouble(0.1),
                    NSOrderedSame},
        NumberCompareCase{"DecimalPrecision", NSDecimalNumber::decimalNumberWithString("0.10000000000000000001"),
                    NSNumber::numberWithDouble(0.1), NSOrderedDescending},
        NumberCompareCase{"BoolAndInt", NSNumber::numberWithBool(true), NSNumber::numberWithInt(1), NSOrderedSame},
        NumberCompareCase{"NegativeZero", NSNumber::numberWithDouble(-0.0), NSNumber::numberWithInt(0), NSOrderedSame},
        NumberCompareCase{"NaNs", NSNumber::numberWithDouble(NAN), NSDecimalNumber::notANumber(), NSOrderedSame},
        NumberCompareCase{"NaNFirst", NSNumber::numberWithDouble(NAN), NSNumber::numberWithDouble(-1e300), NSOrderedAscending},
        NumberCompareCase{"DecimalNaNFirst", NSDecimalNumber::notANumber(), NSDecimalNumber::zero(), NSOrderedAscending}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NSDecimalNumber, MadeFromMantissaTextAndDecimal)
{
    // Mantissa 25 with exponent -1 is 2.5, negated by the flag. Zero drops the sign, exponent 200
    // overflows to NaN, and exponent -200 underflows to 0.
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithMantissa(25, -1, true)->stringValue(), "-2.5");
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithMantissa(0, 5, true)->stringValue(), "0");
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithMantissa(1, 200, false)->stringValue(), "NaN");
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithMantissa(1, -200, false)->stringValue(), "0");
    // Parsing reads a leading number: no digits gives NaN, trailing letters are dropped, and the
    // de_DE locale reads the comma as the decimal point.
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("abc")->stringValue(), "NaN");
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("12abc")->stringValue(), "12");
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("3,25", "de_DE")->stringValue(), "3.25");
    // notANumber hands out one shared instance, so the two pointers compare equal.
    EXPECT_EQ(NSDecimalNumber::notANumber(), NSDecimalNumber::notANumber());
    // NaN and zero are false; one is true.
    EXPECT_FALSE(NSDecimalNumber::notANumber()->boolValue());
    EXPECT_FALSE(NSDecimalNumber::zero()->boolValue());
    EXPECT_TRUE(NSDecimalNumber::one()->boolValue());
    auto d = NSDecimalNumber::decimalNumberWithString("-2.9");
    // Decimal accessors truncate like NSNumber's (-2.9 to -2), while doubleValue and floatValue
    // match the literal.
    EXPECT_EQ(d->intValue(), -2);
    EXPECT_EQ(d->doubleValue(), -2.9);
    EXPECT_EQ(d->floatValue(), -2.9f);
    // 1e30 saturates at INT64_MAX, and -1 as unsigned 64-bit wraps to UINT64_MAX.
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("1e30")->longLongValue(), INT64_MAX);
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("-1")->unsignedLongLongValue(), UINT64_MAX);
    EXPECT_TRUE(std::isnan(NSDecimalNumber::notANumber()->doubleValue()));
}

}  // namespace
