/*
 * Wraps an NSDecimal in a number object and builds it from raw parts, from text, from an archive
 * or as one of three shared instances. Each accessor reads the one decimal_ field through the
 * NSDecimal functions. Archiving writes the decimal's text under "NS.decimal", and the coder
 * constructor reads that text back. Registration with the coding registry is set up once, when the
 * file is loaded.
 */
#include "platform/foundation/NSDecimalNumber.h"

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSString.h"

namespace {

const NSCodingRegistrar<NSDecimalNumber> registrarOfNSDecimalNumber("NSDecimalNumber");

NSDecimal decimalFromMantissa(uint64_t mantissa, int16_t exponent, bool isNegative)
{
    // Read as the text "-<mantissa>e<exponent>", which rounds into the decimal's range exactly as any
    // other decimal text does (not-a-number when too large, zero when too small).
    std::string text;
    if (isNegative) text.push_back('-');
    text += std::to_string(mantissa);
    text.push_back('e');
    text += std::to_string(exponent);
    NSDecimal d;
    NSDecimalFromString(text, &d);
    return d;
}

}  // namespace

NSDecimalNumber::NSDecimalNumber(uint64_t mantissa, int16_t exponent, bool isNegative)
    : decimal_(decimalFromMantissa(mantissa, exponent, isNegative))
{
}

// A missing key reads as empty text, which has no digit, so the coder is failed with a
// corrupt-read error.
NSDecimalNumber::NSDecimalNumber(NSCoder& coder)
{
    const std::string text = coder.decodeStringForKey("NS.decimal").value_or("");
    size_t consumed = 0;
    // NSDecimalFromString finds no digit in "NaN" and answers false, so the text that
    // NSDecimalString writes for not-a-number is matched here first.
    if (text == "NaN") {
        decimal_ = NSDecimalNotANumber();
    } else if (!NSDecimalFromString(text, &decimal_, {}, &consumed) || consumed != text.size()) {
        coder.failWithError(NSError::errorWithDomain(
            NSCocoaErrorDomain, NSCoderReadCorruptError,
            {{NSLocalizedDescriptionKey, Value(NSString::format("decimal number of unreadable text '%s'", text))}}));
    }
}

std::shared_ptr<NSDecimalNumber> NSDecimalNumber::decimalNumberWithDecimal(NSDecimal value)
{
    return std::make_shared<NSDecimalNumber>(value);
}

std::shared_ptr<NSDecimalNumber> NSDecimalNumber::decimalNumberWithMantissa(uint64_t mantissa, int16_t exponent,
                                                                            bool isNegative)
{
    return std::make_shared<NSDecimalNumber>(mantissa, exponent, isNegative);
}

std::shared_ptr<NSDecimalNumber> NSDecimalNumber::decimalNumberWithString(std::string_view text,
                                                                          std::string_view localeIdentifier)
{
    NSDecimal d;
    // Unlike the coder constructor, text after the number is ignored ("12abc" gives 12); only text
    // with no leading digit gives not-a-number.
    if (!NSDecimalFromString(text, &d, localeIdentifier)) d = NSDecimalNotANumber();
    return std::make_shared<NSDecimalNumber>(d);
}

const std::shared_ptr<NSDecimalNumber>& NSDecimalNumber::notANumber()
{
    // Built once on first call; every caller gets the same object.
    static const std::shared_ptr<NSDecimalNumber> nan = std::make_shared<NSDecimalNumber>(NSDecimalNotANumber());
    return nan;
}

const std::shared_ptr<NSDecimalNumber>& NSDecimalNumber::zero()
{
    static const std::shared_ptr<NSDecimalNumber> value = std::make_shared<NSDecimalNumber>(NSDecimal());
    return value;
}

const std::shared_ptr<NSDecimalNumber>& NSDecimalNumber::one()
{
    static const std::shared_ptr<NSDecimalNumber> value = std::make_shared<NSDecimalNumber>(NSDecimalFromInt64(1));
    return value;
}

bool NSDecimalNumber::boolValue() const
{
    // Not-a-number is ordered before zero, so without this check it would compare unequal to zero
    // and answer true.
    if (NSDecimalIsNotANumber(&decimal_)) return false;
    NSDecimal zero;
    return NSDecimalCompare(&decimal_, &zero) != NSOrderedSame;
}

NSComparisonResult NSDecimalNumber::compare(const NSNumber& other) const
{
    // The other number may be of any NSNumber kind; its decimalValue gives both sides one decimal
    // order.
    NSDecimal b = other.decimalValue();
    return NSDecimalCompare(&decimal_, &b);
}

void NSDecimalNumber::encodeWithCoder(NSCoder& coder) const
{
    // The exact decimal text: it reads back to the same value, not-a-number included.
    coder.encodeString(NSDecimalString(&decimal_), "NS.decimal");
}
