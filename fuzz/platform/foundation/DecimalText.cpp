// Decimals from text (NSDecimalFromString, NSDecimalNumber's decimalNumberWithString), as plot ranges
// and the chart's number texts are read, in the plain form and in a locale with a decimal comma.
//
// Properties: reading consumes no more than the text; a value read prints as a text that reads back
// as the same value; arithmetic and conversions on it stay defined (no sanitizer report).

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/NSDecimalNumber.h"

namespace {

void readIn(std::string_view text, std::string_view locale)
{
    NSDecimal value{};
    size_t consumed = 0;
    if (!NSDecimalFromString(text, &value, locale, &consumed)) return;
    FUZZ_CHECK(consumed <= text.size(), "reading stays within the text");

    const std::string printed = NSDecimalString(&value, locale);
    NSDecimal again = value;
    if (NSDecimalIsNotANumber(&value)) {
        // A value beyond the range: "NaN", which is no number to read.
        FUZZ_CHECK(printed == "NaN", "not-a-number prints as NaN");
    } else {
        size_t consumedAgain = 0;
        FUZZ_CHECK(NSDecimalFromString(printed, &again, locale, &consumedAgain), "a printed decimal reads back: " + printed);
        FUZZ_CHECK(consumedAgain == printed.size(), "a printed decimal reads back whole: " + printed);
        FUZZ_CHECK(NSDecimalCompare(&value, &again) == NSOrderedSame, "a printed decimal reads back as itself: " + printed);
    }

    NSDecimal result{};
    (void)NSDecimalAdd(&result, &value, &again, NSRoundPlain);
    (void)NSDecimalMultiply(&result, &value, &again, NSRoundBankers);
    (void)NSDecimalDivide(&result, &value, &again, NSRoundDown);
    NSDecimalRound(&result, &value, 2, NSRoundUp);
    (void)NSDecimalDoubleValue(&value);
    (void)NSDecimalInt64Value(&value);
    (void)NSDecimalUInt64Value(&value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text = FuzzSupport::text(data, size);
    readIn(text, {});
    readIn(text, "de_DE");
    const auto number = NSDecimalNumber::decimalNumberWithString(text);
    FUZZ_CHECK(number != nullptr, "decimalNumberWithString always answers a number (not-a-number at worst)");
    (void)number->stringValue();
    return 0;
}
