#pragma once
// NSDecimalNumber: a number object holding an NSDecimal. Its C-number accessors convert the decimal as
// the NSDecimal conversions do (NSDecimal.h); its type encoding is "d".

#include <memory>
#include <string_view>

#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/NSNumber.h"

class NSDecimalNumber : public NSNumber {
public:
    // initWithDecimal:
    explicit NSDecimalNumber(NSDecimal value) : decimal_(value) {}
    // initWithMantissa:exponent:isNegative: -- mantissa x 10^exponent, rounded to the decimal's range.
    NSDecimalNumber(uint64_t mantissa, int16_t exponent, bool isNegative);
    // initWithCoder:
    explicit NSDecimalNumber(NSCoder& coder);

    static std::shared_ptr<NSDecimalNumber> decimalNumberWithDecimal(NSDecimal value);
    static std::shared_ptr<NSDecimalNumber> decimalNumberWithMantissa(uint64_t mantissa, int16_t exponent, bool isNegative);
    // The decimal at the start of the text (NSDecimalFromString), read with the named locale's decimal
    // separator ("." when none is named); not-a-number when the text does not start with one.
    static std::shared_ptr<NSDecimalNumber> decimalNumberWithString(std::string_view text,
                                                                    std::string_view localeIdentifier = {});

    // Shared instances.
    static const std::shared_ptr<NSDecimalNumber>& notANumber();
    static const std::shared_ptr<NSDecimalNumber>& zero();
    static const std::shared_ptr<NSDecimalNumber>& one();

    const char* objCType() const override { return "d"; }
    bool boolValue() const override;
    int64_t longLongValue() const override { return NSDecimalInt64Value(&decimal_); }
    uint64_t unsignedLongLongValue() const override { return NSDecimalUInt64Value(&decimal_); }
    float floatValue() const override { return NSDecimalFloatValue(&decimal_); }
    double doubleValue() const override { return NSDecimalDoubleValue(&decimal_); }
    NSDecimal decimalValue() const override { return decimal_; }
    std::string stringValue() const override { return NSDecimalString(&decimal_); }
    std::string descriptionWithLocale(std::string_view localeIdentifier) const override
    {
        return NSDecimalString(&decimal_, localeIdentifier);
    }
    NSComparisonResult compare(const NSNumber& other) const override;

    std::string classForCoder() const override { return "NSDecimalNumber"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    bool holdsDecimal() const override { return true; }

private:
    NSDecimal decimal_;
};
