/*
 * Checks the NSDecimal value type against expected text: arithmetic in each rounding mode with its
 * calculation errors, rounding to a scale, ordering, normalizing and compacting, reading and
 * writing text in a locale, and conversion to and from integers and floating point. Most checks
 * are table-driven. Each parameterized suite turns its strings into decimals through D, runs one
 * operation, and compares the NSDecimalString output, so every expectation is written as text. The
 * literal "NaN" in a table stands for NSDecimalNotANumber, because the parser refuses that text,
 * as the DecimalText cases show.
 */
#include "platform/foundation/NSDecimal.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// Parses a literal the test treats as fully valid. A failed parse or a parse that stops early is
// recorded as a test failure tagged with the text. The function still returns whatever d then
// holds, so the calling test carries on.
NSDecimal D(const char* text)
{
    NSDecimal d;
    size_t consumed = 0;
    // {} leaves the locale argument value-initialized.
    EXPECT_TRUE(NSDecimalFromString(text, &d, {}, &consumed)) << text;
    // Catches trailing junk. The parser stops at the first character it cannot use ("1e+2x"
    // consumes 4), so such a literal would pass the first check but fail this one.
    EXPECT_EQ(consumed, std::strlen(text)) << text;
    return d;
}

// Expected strings are full positional text with no exponent, as the 1e150 and 1e100 + 1e-100
// cases show, so long runs of zeros in the tables are literal digits.
std::string S(const NSDecimal& d) { return NSDecimalString(&d); }

// Adding 1 to 38 nines carries to kOne39. That result has 39 digits, yet the add case expects no
// loss of precision, because the new digits are trailing zeros.
const char* const kNines38 = "99999999999999999999999999999999999999";
const char* const kOne39 = "100000000000000000000000000000000000000";

// Names a rounding mode for failure messages. The trailing return covers values outside the four
// enumerators the switch lists.
const char* modeName(NSRoundingMode m)
{
    switch (m) {
    case NSRoundPlain: return "plain";
    case NSRoundDown: return "down";
    case NSRoundUp: return "up";
    case NSRoundBankers: return "bankers";
    }
    return "?";
}

enum class Op { Add, Subtract, Multiply, Divide };

// One row of the arithmetic table. The error is checked apart from the value, because a correctly
// rounded result must still report loss of precision.
struct ArithmeticCase {
    Op op;
    const char* left;
    const char* right;
    NSRoundingMode mode;
    const char* expected;
    NSCalculationError error;
};

// gtest finds this overload by argument-dependent lookup and uses it to label a failing parameter,
// e.g. "1 / 3 (bankers)".
void PrintTo(const ArithmeticCase& c, std::ostream* os)
{
    // Indexed by the Op value, so the order must follow Add, Subtract, Multiply, Divide.
    static const char* ops[] = {"+", "-", "*", "/"};
    *os << c.left << " " << ops[int(c.op)] << " " << c.right << " (" << modeName(c.mode) << ")";
}

class DecimalArithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(DecimalArithmetic, GivesTheRoundedResultAndTheCalculationError)
{
    const ArithmeticCase& c = GetParam();
    // D cannot produce NaN, so the table uses the literal as a marker for the not-a-number value.
    NSDecimal left = std::string(c.left) == "NaN" ? NSDecimalNotANumber() : D(c.left);
    NSDecimal right = std::string(c.right) == "NaN" ? NSDecimalNotANumber() : D(c.right);
    // Starts as zero. Every row expects the operation to write it, including NaN on overflow and
    // on division by zero.
    NSDecimal result;
    NSCalculationError error = NSCalculationNoError;
    switch (c.op) {
    case Op::Add: error = NSDecimalAdd(&result, &left, &right, c.mode); break;
    case Op::Subtract: error = NSDecimalSubtract(&result, &left, &right, c.mode); break;
    case Op::Multiply: error = NSDecimalMultiply(&result, &left, &right, c.mode); break;
    case Op::Divide: error = NSDecimalDivide(&result, &left, &right, c.mode); break;
    }
    EXPECT_EQ(S(result), c.expected);
    EXPECT_EQ(error, c.error);
}

// Short aliases keep rows on one line. Bankers is the mode for rows where rounding is irrelevant
// or where half-to-even is under test.
constexpr auto B = NSRoundBankers;
constexpr auto OK = NSCalculationNoError;
constexpr auto LOSS = NSCalculationLossOfPrecision;

// Worked ties: kNines38 + 0.5 is exactly halfway. Bankers goes to the even neighbour kOne39, and
// down keeps kNines38, both with loss. For ...98 + 0.5 the even neighbour is ...98 itself, so
// bankers keeps it while plain moves away from zero to ...99. For negative sums, down moves toward
// minus infinity (-...99) and up toward zero (-...98). A NaN operand gives NaN with no error.
INSTANTIATE_TEST_SUITE_P(Add, DecimalArithmetic, ::testing::Values(
    ArithmeticCase{Op::Add, "1.5", "2.25", B, "3.75", OK},
    ArithmeticCase{Op::Add, "0.1", "0.2", B, "0.3", OK},
    ArithmeticCase{Op::Add, "-2.5", "2.5", B, "0", OK},
    ArithmeticCase{Op::Add, "-1", "0.001", B, "-0.999", OK},
    ArithmeticCase{Op::Add, "1.5", "1.5", B, "3", OK},
    ArithmeticCase{Op::Add, "1e20", "-1e-10", B, "99999999999999999999.9999999999", OK},
    // Carries at 38 digits.
    ArithmeticCase{Op::Add, kNines38, "1", B, kOne39, OK},
    ArithmeticCase{Op::Add, kNines38, "0.5", B, kOne39, LOSS},
    ArithmeticCase{Op::Add, kNines38, "0.5", NSRoundDown, kNines38, LOSS},
    ArithmeticCase{Op::Add, "99999999999999999999999999999999999998", "0.5", B,
                   "99999999999999999999999999999999999998", LOSS},
    ArithmeticCase{Op::Add, "99999999999999999999999999999999999998", "0.5", NSRoundPlain,
                   "99999999999999999999999999999999999999", LOSS},
    ArithmeticCase{Op::Add, "-99999999999999999999999999999999999998", "-0.5", NSRoundDown,
                   "-99999999999999999999999999999999999999", LOSS},
    ArithmeticCase{Op::Add, "-99999999999999999999999999999999999998", "-0.5", NSRoundUp,
                   "-99999999999999999999999999999999999998", LOSS},
    // Far-apart exponents: exact within 80 digits, the smaller one only as a rounding hint beyond.
    ArithmeticCase{Op::Subtract, "1", "1e-50", B, "1", LOSS},
    ArithmeticCase{Op::Subtract, "1", "1e-50", NSRoundDown, "0.99999999999999999999999999999999999999", LOSS},
    ArithmeticCase{Op::Subtract, "1", "1e-100", NSRoundDown, "0.99999999999999999999999999999999999999", LOSS},
    ArithmeticCase{Op::Add, "1", "1e-100", NSRoundUp, "1.0000000000000000000000000000000000001", LOSS},
    ArithmeticCase{Op::Add, "1e100", "1e-100", B,
                   "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
                   LOSS},
    ArithmeticCase{Op::Subtract, "5", "7.25", B, "-2.25", OK},
    ArithmeticCase{Op::Subtract, "-5", "-5", B, "0", OK},
    // Range limits.
    ArithmeticCase{Op::Add, "99999999999999999999999999999999999999e127", "99999999999999999999999999999999999999e127",
                   B, "NaN", NSCalculationOverflow},
    ArithmeticCase{Op::Add, "NaN", "1", B, "NaN", OK},
    ArithmeticCase{Op::Subtract, "1", "NaN", B, "NaN", OK}));

// 12345678901234567890 squared has 39 digits ending in 00, so it is exact. kNines38 squared is 37
// nines, 8, 37 zeros, 1. Keeping 38 digits leaves ...98 with a remainder below half: bankers gives
// ...98 then zeros, and up gives ...99. 1e-128 * 0.1 falls below the range. Nearest rounding gives
// 0 with underflow, while up returns a single nonzero digit reported only as loss.
INSTANTIATE_TEST_SUITE_P(Multiply, DecimalArithmetic, ::testing::Values(
    ArithmeticCase{Op::Multiply, "2.5", "4", B, "10", OK},
    ArithmeticCase{Op::Multiply, "-1.5", "1.5", B, "-2.25", OK},
    ArithmeticCase{Op::Multiply, "-1.5", "-2", B, "3", OK},
    ArithmeticCase{Op::Multiply, "0", "-3", B, "0", OK},
    ArithmeticCase{Op::Multiply, "12345678901234567890", "12345678901234567890", B,
                   "152415787532388367501905199875019052100", OK},
    ArithmeticCase{Op::Multiply, "3", "0.33333333333333333333333333333333333333", B,
                   "0.99999999999999999999999999999999999999", OK},
    ArithmeticCase{Op::Multiply, kNines38, kNines38, B,
                   "9999999999999999999999999999999999999800000000000000000000000000000000000000", LOSS},
    ArithmeticCase{Op::Multiply, kNines38, kNines38, NSRoundUp,
                   "9999999999999999999999999999999999999900000000000000000000000000000000000000", LOSS},
    ArithmeticCase{Op::Multiply, "1e100", "1e100", B, "NaN", NSCalculationOverflow},
    ArithmeticCase{Op::Multiply, "1e-100", "1e-100", B, "0", NSCalculationUnderflow},
    ArithmeticCase{Op::Multiply, "1e-128", "0.1", B, "0", NSCalculationUnderflow},
    ArithmeticCase{Op::Multiply, "1e-128", "0.1", NSRoundUp,
                   "0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                   "000000000000000000000000000000000000000001",
                   LOSS},
    ArithmeticCase{Op::Multiply, "NaN", "0", B, "NaN", OK}));

// 2/3 keeps 38 digits. Bankers turns the last 6 into 7 because the rest is above half. For -2/3,
// down heads toward minus infinity, so the magnitude grows to ...67, and up heads toward zero,
// giving ...66. Exact quotients such as 1/8 report no error. 0/0 counts as division by zero, while
// NaN/0 gives NaN with no error, so a NaN operand takes precedence over a zero divisor.
INSTANTIATE_TEST_SUITE_P(Divide, DecimalArithmetic, ::testing::Values(
    ArithmeticCase{Op::Divide, "1", "3", B, "0.33333333333333333333333333333333333333", LOSS},
    ArithmeticCase{Op::Divide, "2", "3", B, "0.66666666666666666666666666666666666667", LOSS},
    ArithmeticCase{Op::Divide, "2", "3", NSRoundDown, "0.66666666666666666666666666666666666666", LOSS},
    ArithmeticCase{Op::Divide, "-2", "3", NSRoundDown, "-0.66666666666666666666666666666666666667", LOSS},
    ArithmeticCase{Op::Divide, "-2", "3", NSRoundUp, "-0.66666666666666666666666666666666666666", LOSS},
    ArithmeticCase{Op::Divide, "-2", "3", NSRoundPlain, "-0.66666666666666666666666666666666666667", LOSS},
    ArithmeticCase{Op::Divide, "1", "4", B, "0.25", OK},
    ArithmeticCase{Op::Divide, "1", "8", B, "0.125", OK},
    ArithmeticCase{Op::Divide, "7.5", "-2.5", B, "-3", OK},
    ArithmeticCase{Op::Divide, "100", "7", B, "14.285714285714285714285714285714285714", LOSS},
    ArithmeticCase{Op::Divide, "1", "99999999999999999999999999999999999999", B,
                   "0.00000000000000000000000000000000000001", LOSS},
    ArithmeticCase{Op::Divide, "10", "0", B, "NaN", NSCalculationDivideByZero},
    ArithmeticCase{Op::Divide, "0", "0", B, "NaN", NSCalculationDivideByZero},
    ArithmeticCase{Op::Divide, "0", "5", B, "0", OK},
    ArithmeticCase{Op::Divide, "1e-100", "1e100", B, "0", NSCalculationUnderflow},
    ArithmeticCase{Op::Divide, "1e100", "1e-100", B, "NaN", NSCalculationOverflow},
    ArithmeticCase{Op::Divide, "NaN", "0", B, "NaN", OK}));

TEST(NSDecimal, IsTwentyBytesAndZeroWhenDefaultMade)
{
    // Checked at compile time, so a layout change fails the build rather than the run.
    static_assert(sizeof(NSDecimal) == 20);
    NSDecimal zero;
    EXPECT_EQ(S(zero), "0");
    // A default-made value must be zero, not NaN, although both have length zero; the sign flag
    // tells them apart.
    EXPECT_FALSE(NSDecimalIsNotANumber(&zero));
}

TEST(NSDecimal, NotANumberIsLengthZeroWithTheSignFlag)
{
    NSDecimal nan = NSDecimalNotANumber();
    EXPECT_EQ(nan.length, 0u);
    EXPECT_EQ(nan.isNegative, 1u);
    EXPECT_TRUE(NSDecimalIsNotANumber(&nan));
    NSDecimal raw;
    // Setting only the sign flag on a zero-length value is enough to make NaN, so the check goes
    // by the fields, not by how the value was built.
    raw.isNegative = 1;   // as a sample buffer would hold it
    EXPECT_TRUE(NSDecimalIsNotANumber(&raw));
    EXPECT_EQ(S(nan), "NaN");
}

TEST(NSDecimal, ResultsAreCompactSoEqualValuesHaveEqualBytes)
{
    NSDecimal a = D("1.50"), b = D("0.5"), one = D("1"), sum, product;
    NSDecimalAdd(&sum, &a, &b, NSRoundBankers);   // 2.00 -> 2
    NSDecimal two = D("2");
    // Because results are compacted, 1.50 + 0.5 must match a parsed 2 byte for byte. memcmp covers
    // every one of the 20 bytes, so both paths must fill them identically.
    EXPECT_EQ(std::memcmp(&sum, &two, sizeof sum), 0);
    NSDecimalMultiply(&product, &two, &one, NSRoundBankers);
    EXPECT_EQ(std::memcmp(&product, &two, sizeof two), 0);
    EXPECT_EQ(sum.isCompact, 1u);
}

TEST(NSDecimal, ResultMayBeAnOperand)
{
    NSDecimal a = D("1.25"), b = D("2");
    // The result may alias an operand. a is read as 1.25 and then overwritten with 3.25, and the
    // next call writes 3.25 * 2 = 6.5 into b while b is still an operand.
    NSDecimalAdd(&a, &a, &b, NSRoundBankers);
    EXPECT_EQ(S(a), "3.25");
    NSDecimalMultiply(&b, &a, &b, NSRoundBankers);
    EXPECT_EQ(S(b), "6.5");
}

// scale counts the digits kept after the point. Negative scales round to tens, hundreds and so on,
// and NSDecimalNoScale leaves the value as it is.
struct RoundCase {
    const char* number;
    int64_t scale;
    NSRoundingMode mode;
    const char* expected;
};

void PrintTo(const RoundCase& c, std::ostream* os)
{
    *os << c.number << " to scale " << c.scale << " (" << modeName(c.mode) << ")";
}

class DecimalRound : public ::testing::TestWithParam<RoundCase> {};

TEST_P(DecimalRound, RoundsToTheScaleInTheMode)
{
    const RoundCase& c = GetParam();
    NSDecimal n = std::string(c.number) == "NaN" ? NSDecimalNotANumber() : D(c.number), r;
    // r is a separate output here, while n stays untouched.
    NSDecimalRound(&r, &n, c.scale, c.mode);
    EXPECT_EQ(S(r), c.expected);
}

// 1.25 at one digit is a tie: plain goes away from zero to 1.3, and bankers goes to the even 1.2.
// 1.35 goes to 1.4 under both. 1250 at scale -2 behaves the same way at hundreds. Up and down are
// directions, so -0.004 rounds up to 0 and down to -0.01. Rounding 5 to scale -200 needs an
// exponent outside the range: up yields NaN, down yields 0.
INSTANTIATE_TEST_SUITE_P(Modes, DecimalRound, ::testing::Values(
    // The platform's table of rounding modes at one fraction digit.
    RoundCase{"1.2", 1, NSRoundPlain, "1.2"}, RoundCase{"1.21", 1, NSRoundPlain, "1.2"},
    RoundCase{"1.25", 1, NSRoundPlain, "1.3"}, RoundCase{"1.35", 1, NSRoundPlain, "1.4"},
    RoundCase{"1.27", 1, NSRoundPlain, "1.3"},
    RoundCase{"1.2", 1, NSRoundDown, "1.2"}, RoundCase{"1.21", 1, NSRoundDown, "1.2"},
    RoundCase{"1.25", 1, NSRoundDown, "1.2"}, RoundCase{"1.35", 1, NSRoundDown, "1.3"},
    RoundCase{"1.27", 1, NSRoundDown, "1.2"},
    RoundCase{"1.2", 1, NSRoundUp, "1.2"}, RoundCase{"1.21", 1, NSRoundUp, "1.3"},
    RoundCase{"1.25", 1, NSRoundUp, "1.3"}, RoundCase{"1.35", 1, NSRoundUp, "1.4"},
    RoundCase{"1.27", 1, NSRoundUp, "1.3"},
    RoundCase{"1.2", 1, NSRoundBankers, "1.2"}, RoundCase{"1.21", 1, NSRoundBankers, "1.2"},
    RoundCase{"1.25", 1, NSRoundBankers, "1.2"}, RoundCase{"1.35", 1, NSRoundBankers, "1.4"},
    RoundCase{"1.27", 1, NSRoundBankers, "1.3"},
    // Negative numbers: plain and bankers' go by magnitude, down and up by direction.
    RoundCase{"-1.25", 1, NSRoundPlain, "-1.3"}, RoundCase{"-1.25", 1, NSRoundBankers, "-1.2"},
    RoundCase{"-1.35", 1, NSRoundBankers, "-1.4"}, RoundCase{"-1.21", 1, NSRoundDown, "-1.3"},
    RoundCase{"-1.27", 1, NSRoundUp, "-1.2"},
    // Other scales.
    RoundCase{"2.5", 0, NSRoundBankers, "2"}, RoundCase{"3.5", 0, NSRoundBankers, "4"},
    RoundCase{"0.5", 0, NSRoundBankers, "0"}, RoundCase{"0.5", 0, NSRoundPlain, "1"},
    RoundCase{"1250", -2, NSRoundPlain, "1300"}, RoundCase{"1250", -2, NSRoundBankers, "1200"},
    RoundCase{"1350", -2, NSRoundBankers, "1400"}, RoundCase{"1.5", 2, NSRoundBankers, "1.5"},
    RoundCase{"0.004", 2, NSRoundPlain, "0"}, RoundCase{"0.004", 2, NSRoundUp, "0.01"},
    RoundCase{"-0.004", 2, NSRoundDown, "-0.01"}, RoundCase{"-0.004", 2, NSRoundUp, "0"},
    RoundCase{"9.99", 1, NSRoundPlain, "10"}, RoundCase{kNines38, -1, NSRoundPlain, kOne39},
    RoundCase{"123.456", NSDecimalNoScale, NSRoundDown, "123.456"}, RoundCase{"NaN", 2, NSRoundPlain, "NaN"},
    RoundCase{"5", -200, NSRoundUp, "NaN"}, RoundCase{"5", -200, NSRoundDown, "0"}));

struct CompareCase {
    const char* left;
    const char* right;
    NSComparisonResult expected;
};

class DecimalCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(DecimalCompare, OrdersByValueWithNotANumberFirst)
{
    const CompareCase& c = GetParam();
    auto make = [](const char* t) { return std::string(t) == "NaN" ? NSDecimalNotANumber() : D(t); };
    NSDecimal l = make(c.left), r = make(c.right);
    EXPECT_EQ(NSDecimalCompare(&l, &r), c.expected) << c.left << " vs " << c.right;
    // Swapping the operands must flip the result. This relies on ascending and descending being
    // opposite signs around NSOrderedSame.
    EXPECT_EQ(NSDecimalCompare(&r, &l), NSComparisonResult(-c.expected)) << c.right << " vs " << c.left;
}

// Equal values compare the same whatever their scale (2.50 and 2.5, 123 and 1.23e2). NaN equals
// NaN and sorts before every number, even -1e100.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalCompare, ::testing::Values(
    CompareCase{"1", "2", NSOrderedAscending}, CompareCase{"2.50", "2.5", NSOrderedSame},
    CompareCase{"-1", "1", NSOrderedAscending}, CompareCase{"-2", "-1", NSOrderedAscending},
    CompareCase{"0", "-0.0001", NSOrderedDescending}, CompareCase{"1e10", "9999999999", NSOrderedDescending},
    CompareCase{"123", "1.23e2", NSOrderedSame}, CompareCase{"0", "0.000", NSOrderedSame},
    CompareCase{"0.1", "0.10000000000000000000000000000000000001", NSOrderedAscending},
    CompareCase{"-0.1", "-0.10000000000000000000000000000000000001", NSOrderedDescending},
    CompareCase{"NaN", "NaN", NSOrderedSame}, CompareCase{"NaN", "-1e100", NSOrderedAscending},
    CompareCase{"NaN", "0", NSOrderedAscending}));

TEST(NSDecimal, NormalizeGivesBothTheSameExponent)
{
    NSDecimal a = D("1.5"), b = D("2");
    EXPECT_EQ(NSDecimalNormalize(&a, &b, NSRoundBankers), NSCalculationNoError);
    // Aligning 1.5 with 2 lowers 2 to mantissa 20 at exponent -1, so its text gains a trailing
    // zero.
    EXPECT_EQ(a.exponent, -1);
    EXPECT_EQ(b.exponent, -1);
    EXPECT_EQ(a.mantissa[0], 15);
    EXPECT_EQ(b.mantissa[0], 20);
    EXPECT_EQ(S(b), "2.0");

    // 1e30 can only come down to exponent -7 within 38 digits; 1e-10 rounds away.
    NSDecimal big = D("1e30"), small = D("1e-10");
    EXPECT_EQ(NSDecimalNormalize(&big, &small, NSRoundPlain), NSCalculationLossOfPrecision);
    EXPECT_EQ(big.exponent, -7);
    EXPECT_EQ(small.exponent, -7);
    // Length 0 means the small operand became zero at exponent -7.
    EXPECT_EQ(small.length, 0u);
    // The pair already shares an exponent, so a second call changes nothing and reports no error.
    EXPECT_EQ(NSDecimalNormalize(&big, &small, NSRoundPlain), NSCalculationNoError);

    // Rounding the smaller one follows the mode.
    NSDecimal c = D("1e30"), d = D("6e-8");
    EXPECT_EQ(NSDecimalNormalize(&c, &d, NSRoundPlain), NSCalculationLossOfPrecision);
    // At exponent -7, 6e-8 is 0.6 of a step, so plain rounds it up to one step, 1e-7.
    EXPECT_EQ(S(d), "0.0000001");
}

TEST(NSDecimal, CompactMovesTrailingZerosIntoTheExponent)
{
    NSDecimal a = D("1.5"), b = D("2");
    NSDecimalNormalize(&a, &b, NSRoundBankers);
    // Undoes the alignment: mantissa 20 at exponent -1 goes back to 2 at exponent 0.
    NSDecimalCompact(&b);
    EXPECT_EQ(b.exponent, 0);
    EXPECT_EQ(b.mantissa[0], 2);
    EXPECT_EQ(b.isCompact, 1u);
}

struct TextCase {
    const char* text;
    const char* locale;
    bool read;
    size_t consumed;
    // Whatever the decimal holds afterwards, so a failed read must leave the 777 start value
    // untouched.
    const char* expected;   // NSDecimalString in the same locale
};

class DecimalText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecimalText, ReadsAndWritesDecimalText)
{
    const TextCase& c = GetParam();
    // The start value exposes any write made by a failed read.
    NSDecimal d = D("777");
    size_t consumed = 0;
    EXPECT_EQ(NSDecimalFromString(c.text, &d, c.locale, &consumed), c.read);
    if (c.read) {
        // consumed is checked only on success.
        EXPECT_EQ(consumed, c.consumed);
    }
    EXPECT_EQ(NSDecimalString(&d, c.locale), c.expected);
}

// The reader skips leading blanks and a plus sign and accepts a missing integer or fraction part.
// It stops before an exponent marker with no digits ("1e" consumes 1). Beyond 38 digits ties go to
// even: ...789 rounds to ...79 and then shows ...790, while ...785 keeps ...78. Out-of-range
// exponents read successfully but give NaN (1e200) or 0 (1e-200). In de_DE "3.25" stops at the dot
// and reads 3.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalText, ::testing::Values(
    TextCase{"-12.5", "", true, 5, "-12.5"}, TextCase{"0.001", "", true, 5, "0.001"},
    TextCase{"1.2e3", "", true, 5, "1200"}, TextCase{"  +42", "", true, 5, "42"},
    TextCase{"007.50", "", true, 6, "7.5"}, TextCase{".5", "", true, 2, "0.5"},
    TextCase{"5.", "", true, 2, "5"}, TextCase{"1e", "", true, 1, "1"}, TextCase{"1e+2x", "", true, 4, "100"},
    TextCase{"2.5E-3", "", true, 6, "0.0025"}, TextCase{"-0", "", true, 2, "0"},
    TextCase{"abc", "", false, 0, "777"}, TextCase{".", "", false, 0, "777"},
    TextCase{"-", "", false, 0, "777"}, TextCase{"NaN", "", false, 0, "777"},
    // Beyond 38 digits the text is rounded half to even.
    TextCase{"123456789012345678901234567890123456789", "", true, 39,
             "123456789012345678901234567890123456790"},
    TextCase{"123456789012345678901234567890123456785", "", true, 39,
             "123456789012345678901234567890123456780"},
    TextCase{"0.000000000000000000000000000000000000000000001", "", true, 47,
             "0.000000000000000000000000000000000000000000001"},
    TextCase{"1e200", "", true, 5, "NaN"}, TextCase{"1e-200", "", true, 6, "0"},
    TextCase{"1e150", "", true, 5,
             "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
             "000000000000000000000000000000000000000000000000000"},
    // The locale's decimal separator.
    TextCase{"-12,5", "de_DE", true, 5, "-12,5"}, TextCase{"3.25", "de_DE", true, 1, "3"},
    TextCase{"3.25", "en_US", true, 4, "3.25"}));

TEST(NSDecimal, ReadsVeryLongTextsKeepingTheRoundingHint)
{
    // 120 digits "1000...0001": the last 1 lies far beyond the kept digits but still decides rounding up.
    std::string text = "1" + std::string(118, '0') + "1";
    NSDecimal up, plain;
    ASSERT_TRUE(NSDecimalFromString(text, &plain));
    // The dropped digits of the 120-digit text begin with 0, below half, so the value reads as 1
    // followed by 119 zeros.
    EXPECT_EQ(S(plain), "1" + std::string(119, '0'));
    std::string half = "1" + std::string(36, '0') + "25" + std::string(80, '0') + "1";   // ...2|5000...01
    ASSERT_TRUE(NSDecimalFromString(half, &up));
    // The kept 38th digit is 2. Without the final 1 the rest would be an exact half, and
    // half-to-even would keep 2. The 1 makes the rest exceed half, so the digit becomes 3.
    EXPECT_EQ(S(up), "1" + std::string(36, '0') + "3" + std::string(82, '0'));
}

TEST(NSDecimal, IntegersConvertExactlyAtTheLimits)
{
    NSDecimal min = NSDecimalFromInt64(INT64_MIN), max = NSDecimalFromInt64(INT64_MAX);
    NSDecimal umax = NSDecimalFromUInt64(UINT64_MAX);
    EXPECT_EQ(S(min), "-9223372036854775808");
    EXPECT_EQ(S(max), "9223372036854775807");
    EXPECT_EQ(S(umax), "18446744073709551615");
    EXPECT_EQ(NSDecimalInt64Value(&min), INT64_MIN);
    EXPECT_EQ(NSDecimalInt64Value(&max), INT64_MAX);
    EXPECT_EQ(NSDecimalUInt64Value(&umax), UINT64_MAX);
    NSDecimal hundred = NSDecimalFromInt64(100);
    // 100 is mantissa 1 times 10 to the 2.
    EXPECT_EQ(hundred.exponent, 2);   // compact
    EXPECT_EQ(NSDecimalInt64Value(&hundred), 100);
}

struct IntegerValueCase {
    const char* number;
    int64_t asInt64;
    uint64_t asUInt64;
};

class DecimalIntegerValue : public ::testing::TestWithParam<IntegerValueCase> {};

// Both conversions drop the fraction toward zero and saturate at their type's limits.
TEST_P(DecimalIntegerValue, DropsTheFractionAndSaturates)
{
    const IntegerValueCase& c = GetParam();
    NSDecimal d = std::string(c.number) == "NaN" ? NSDecimalNotANumber() : D(c.number);
    EXPECT_EQ(NSDecimalInt64Value(&d), c.asInt64) << c.number;
    EXPECT_EQ(NSDecimalUInt64Value(&d), c.asUInt64) << c.number;
}

// For negative values the unsigned result equals the int64 result cast to uint64_t: -1 gives
// UINT64_MAX, and -1e19 saturates to INT64_MIN before the cast.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalIntegerValue, ::testing::Values(
    IntegerValueCase{"2.9", 2, 2}, IntegerValueCase{"-2.9", -2, uint64_t(-2)},
    IntegerValueCase{"0.5", 0, 0}, IntegerValueCase{"-1", -1, UINT64_MAX},
    IntegerValueCase{"1e19", INT64_MAX, 10000000000000000000ull},
    IntegerValueCase{"-1e19", INT64_MIN, uint64_t(INT64_MIN)},
    IntegerValueCase{"1e30", INT64_MAX, UINT64_MAX},
    IntegerValueCase{"9223372036854775807.9", INT64_MAX, 9223372036854775807ull},
    IntegerValueCase{"1e-100", 0, 0}, IntegerValueCase{"NaN", 0, 0}));

TEST(NSDecimal, DoublesUseTheShortestTextThatReadsBack)
{
    struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"}, {-2.5, "-2.5"}, {1.0 / 3, "0.3333333333333333"}, {1e-20, "0.00000000000000000001"},
        {123456.789, "123456.789"}, {9007199254740993.0, "9007199254740992"}, {1e22, "10000000000000000000000"},
        {0.0, "0"}, {-0.0, "0"}, {5e-324, "0"}, {DBL_MAX, "NaN"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {HUGE_VAL, "NaN"}, {-HUGE_VAL, "NaN"},
    };
    // 9007199254740993.0 is not a double and becomes 9007199254740992, which the decimal shows.
    // 5e-324 reads as 0, and DBL_MAX and the infinities read as NaN, matching how text past the
    // exponent range reads. -0.0 gives plain 0.
    for (const auto& c : cases) {
        NSDecimal d = NSDecimalFromDouble(c.value);
        EXPECT_EQ(S(d), c.text) << c.value;
    }
    NSDecimal f = NSDecimalFromFloat(0.1f);
    EXPECT_EQ(S(f), "0.1");
    f = NSDecimalFromFloat(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(NSDecimalIsNotANumber(&f));
}

TEST(NSDecimal, DoublesRoundTrip)
{
    // A fixed seed keeps the 20000 values the same on every run, so a failure reproduces.
    std::mt19937_64 random(20240513);
    std::uniform_real_distribution<double> exponent(-100, 100);
    std::uniform_real_distribution<double> unit(1, 10);
    for (int i = 0; i < 20000; ++i) {
        // A mantissa in [1, 10) times a power of ten from 1e-100 to 1e99.
        double v = unit(random) * std::pow(10.0, std::floor(exponent(random)));
        if (i % 2) v = -v;
        NSDecimal d = NSDecimalFromDouble(v);
        // Exact equality: the shortest text must read back as the same double. ASSERT stops at the
        // first mismatch and prints the decimal.
        ASSERT_EQ(NSDecimalDoubleValue(&d), v) << S(d);
        float f = float(v);
        // Skips values whose narrowing to float overflows, becomes zero or falls below FLT_MIN, so
        // subnormal floats are not tested.
        if (std::isfinite(f) && f != 0 && std::fabs(f) >= FLT_MIN) {
            NSDecimal df = NSDecimalFromFloat(f);
            ASSERT_EQ(NSDecimalFloatValue(&df), f) << S(df);
        }
    }
}

TEST(NSDecimal, DecimalsConvertToTheNearestDouble)
{
    struct {
        const char* number;
        double value;
    } cases[] = {
        {"0.1", 0.1}, {"-2.5", -2.5}, {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.33333333333333333333333333333333333333", 1.0 / 3}, {"9007199254740993", 9007199254740992.0},
        {"1e-128", 1e-128}, {"99999999999999999999999999999999999999e127", 1e165}, {"0", 0.0},
    };
    // 9007199254740993 lies exactly between two doubles and goes to the even one. The largest
    // decimal, 38 nines times 1e127, is just under 1e165 and reads as it.
    for (const auto& c : cases) {
        NSDecimal d = D(c.number);
        EXPECT_EQ(NSDecimalDoubleValue(&d), c.value) << c.number;
    }
    NSDecimal nan = NSDecimalNotANumber();
    EXPECT_TRUE(std::isnan(NSDecimalDoubleValue(&nan)));
    EXPECT_TRUE(std::isnan(NSDecimalFloatValue(&nan)));
    NSDecimal huge = D("1e100");
    EXPECT_EQ(NSDecimalFloatValue(&huge), std::numeric_limits<float>::infinity());
    NSDecimal tiny = D("-1e-100");
    // 0.0f also equals -0.0f, so the sign of this zero is not checked.
    EXPECT_EQ(NSDecimalFloatValue(&tiny), 0.0f);
}

}  // namespace
