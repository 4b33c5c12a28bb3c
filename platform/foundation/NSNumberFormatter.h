#pragma once
// NSNumberFormatter: numbers to texts and back in a locale's conventions (ICU). A new formatter has no
// style (whole numbers, no grouping) and the current locale. Reading a text must consume all of it.
// As an NSFormatter it formats number objects, a decimal number by its exact decimal value; it archives
// the settings that were set (a setting never set keeps following the style after decoding).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSFormatter.h"
#include "platform/foundation/NSLocale.h"

enum NSNumberFormatterStyle : int64_t {
    NSNumberFormatterNoStyle = 0,
    NSNumberFormatterDecimalStyle = 1,
    NSNumberFormatterPercentStyle = 3,
};

enum NSNumberFormatterRoundingMode : int64_t {
    NSNumberFormatterRoundCeiling = 0,
    NSNumberFormatterRoundFloor = 1,
    NSNumberFormatterRoundDown = 2,
    NSNumberFormatterRoundUp = 3,
    NSNumberFormatterRoundHalfEven = 4,
    NSNumberFormatterRoundHalfDown = 5,
    NSNumberFormatterRoundHalfUp = 6,
};

class NSNumberFormatter : public NSFormatter {
public:
    NSNumberFormatter();
    // initWithCoder:
    explicit NSNumberFormatter(NSCoder& coder);
    ~NSNumberFormatter() override;
    NSNumberFormatter(const NSNumberFormatter&) = delete;
    NSNumberFormatter& operator=(const NSNumberFormatter&) = delete;

    NSNumberFormatterStyle numberStyle() const;
    // Also resets the fraction digits and grouping to the style's own (decimal: 0 to 3 digits, grouped).
    void setNumberStyle(NSNumberFormatterStyle style);
    NSLocale locale() const;
    void setLocale(NSLocale locale);

    // Digits always written before the decimal separator (0 writes 0.5 as ".5").
    int64_t minimumIntegerDigits() const;
    void setMinimumIntegerDigits(int64_t digits);
    int64_t minimumFractionDigits() const;
    void setMinimumFractionDigits(int64_t digits);
    int64_t maximumFractionDigits() const;
    void setMaximumFractionDigits(int64_t digits);
    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool uses);
    // Numbers are rounded to a multiple of the increment (0: no increment) by the rounding mode
    // (half-even by default).
    double roundingIncrement() const;
    void setRoundingIncrement(double increment);
    NSNumberFormatterRoundingMode roundingMode() const;
    void setRoundingMode(NSNumberFormatterRoundingMode mode);

    std::string stringFromNumber(double number) const;
    std::optional<double> numberFromString(const std::string& text) const;

    // The number's text (stringFromNumber; a decimal number exactly); empty for null.
    std::optional<std::string> stringForObjectValue(const std::shared_ptr<NSNumber>& value) const override;

    std::string classForCoder() const override { return "NSNumberFormatter"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    struct Impl;
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};
