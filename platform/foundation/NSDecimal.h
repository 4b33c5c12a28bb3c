#pragma once
// NSDecimal: the platform's decimal number, a value type of 38 significant decimal digits.
//
// A decimal is (-1)^isNegative x mantissa x 10^exponent, with a 128-bit mantissa kept in eight 16-bit
// words (least significant first), of which `length` are in use, and an exponent from -128 to 127.
// The layout is exactly 20 bytes and trivially copyable: raw decimals are stored in sample buffers and
// passed by value like any other plain value.
//
// Special values:
//   zero           length 0, isNegative 0 (there is no negative zero)
//   not-a-number   length 0, isNegative 1 -- the one not-a-number of the whole system
//
// Results of the operations below are "compact": trailing zeros of the mantissa are moved into the
// exponent, so equal values have equal fields. Operations never keep more than 38 significant digits;
// when a result needs more it is rounded in the caller's rounding mode and the operation reports
// NSCalculationLossOfPrecision. Operations read their operands before they write the result, so the
// result may be one of the operands.

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/NSComparisonResult.h"

struct NSDecimal {
    int32_t exponent : 8 = 0;      // -128 ... 127
    uint32_t length : 4 = 0;       // mantissa words in use, 0 ... 8
    uint32_t isNegative : 1 = 0;
    uint32_t isCompact : 1 = 0;    // set when the mantissa has no trailing decimal zero
    uint32_t reserved : 18 = 0;
    uint16_t mantissa[8] = {};
};

static_assert(sizeof(NSDecimal) == 20, "NSDecimal is stored raw in 20-byte slots");
static_assert(std::is_trivially_copyable_v<NSDecimal>);

inline constexpr int NSDecimalMaxSize = 8;        // mantissa words
inline constexpr int NSDecimalMaxDigits = 38;     // significant digits kept by every operation
inline constexpr int16_t NSDecimalNoScale = SHRT_MAX;

enum NSRoundingMode : uint64_t {
    NSRoundPlain = 0,     // to nearest, halves away from zero
    NSRoundDown = 1,      // towards minus infinity
    NSRoundUp = 2,        // towards plus infinity
    NSRoundBankers = 3,   // to nearest, halves to the even neighbour
};

enum NSCalculationError : uint64_t {
    NSCalculationNoError = 0,
    NSCalculationLossOfPrecision = 1,   // the result was rounded to 38 digits or to the exponent range
    NSCalculationUnderflow = 2,         // the result was too small and became 0
    NSCalculationOverflow = 3,          // the result was too large and became not-a-number
    NSCalculationDivideByZero = 4,      // the result is not-a-number
};

// The decimal not-a-number (length 0 with the sign flag set).
NSDecimal NSDecimalNotANumber();
bool NSDecimalIsNotANumber(const NSDecimal* dcm);

void NSDecimalCopy(NSDecimal* destination, const NSDecimal* source);
// Moves trailing zeros of the mantissa into the exponent; the value is unchanged.
void NSDecimalCompact(NSDecimal* number);

// Orders two decimals by value. Not-a-number is ordered before every number and is the same as itself,
// so the order is total (sorting never meets an inconsistent answer).
NSComparisonResult NSDecimalCompare(const NSDecimal* leftOperand, const NSDecimal* rightOperand);

// Rounds to `scale` digits after the decimal point (a negative scale rounds to tens, hundreds, ...).
// NSDecimalNoScale copies the number unchanged. Not-a-number stays not-a-number.
void NSDecimalRound(NSDecimal* result, const NSDecimal* number, int64_t scale, NSRoundingMode roundingMode);

// Gives both numbers the same exponent, keeping their values where 38 digits allow; otherwise the number
// with more fraction digits is rounded and NSCalculationLossOfPrecision is returned. The numbers are left
// as they are (not compacted) so that their mantissas can be compared or added directly.
NSCalculationError NSDecimalNormalize(NSDecimal* number1, NSDecimal* number2, NSRoundingMode roundingMode);

// Arithmetic. A not-a-number operand gives not-a-number and NSCalculationNoError. Overflow and division
// by zero give not-a-number; underflow gives zero.
NSCalculationError NSDecimalAdd(NSDecimal* result, const NSDecimal* leftOperand, const NSDecimal* rightOperand,
                                NSRoundingMode roundingMode);
NSCalculationError NSDecimalSubtract(NSDecimal* result, const NSDecimal* leftOperand,
                                     const NSDecimal* rightOperand, NSRoundingMode roundingMode);
NSCalculationError NSDecimalMultiply(NSDecimal* result, const NSDecimal* leftOperand,
                                     const NSDecimal* rightOperand, NSRoundingMode roundingMode);
NSCalculationError NSDecimalDivide(NSDecimal* result, const NSDecimal* leftOperand, const NSDecimal* rightOperand,
                                   NSRoundingMode roundingMode);

// The decimal as text: "-12.5", "0.001", "1200" (never an exponent), "NaN" for not-a-number.
// With an empty locale identifier the decimal separator is "."; otherwise it is the separator of the
// named locale ("de_DE" gives ",").
std::string NSDecimalString(const NSDecimal* dcm, std::string_view localeIdentifier = {});

// Reads a decimal from the start of `text`: leading white space, an optional sign, digits with an
// optional decimal separator (that of the named locale, "." when none is named) and an optional exponent
// ("e" or "E", an optional sign and digits). Digits beyond the 38th significant one are rounded half to
// even. Answers false, leaving *result untouched, when no digit is found; a value beyond the exponent
// range reads as not-a-number (too large) or zero (too small). *consumed, when given, receives the number
// of bytes read.
bool NSDecimalFromString(std::string_view text, NSDecimal* result, std::string_view localeIdentifier = {},
                         size_t* consumed = nullptr);

// Exact conversions from integers.
NSDecimal NSDecimalFromInt64(int64_t value);
NSDecimal NSDecimalFromUInt64(uint64_t value);
// Conversions from floating point use the shortest text that reads back as the same value (0.1 gives
// exactly 0.1). Not-a-number and infinities give the decimal not-a-number; magnitudes beyond the decimal
// range give not-a-number (too large) or zero (too small).
NSDecimal NSDecimalFromDouble(double value);
NSDecimal NSDecimalFromFloat(float value);

// Conversions to C numbers. Floating-point results are correctly rounded; not-a-number gives NaN.
// Integer results drop the fraction (towards zero), not-a-number gives 0, and magnitudes beyond the
// 64-bit range saturate at its limits. A negative decimal converted to an unsigned integer gives the
// two's complement of its signed value, as a C conversion of a negative integer does.
double NSDecimalDoubleValue(const NSDecimal* dcm);
float NSDecimalFloatValue(const NSDecimal* dcm);
int64_t NSDecimalInt64Value(const NSDecimal* dcm);
uint64_t NSDecimalUInt64Value(const NSDecimal* dcm);
