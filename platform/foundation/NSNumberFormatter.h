#pragma once
// NSNumberFormatter: numbers to texts and back in a locale's conventions (ICU). A new formatter has no
// style (whole numbers, no grouping) and the current locale. Reading a text must consume all of it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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

class NSNumberFormatter {
public:
    NSNumberFormatter();
    ~NSNumberFormatter();
    NSNumberFormatter(const NSNumberFormatter&) = delete;
    NSNumberFormatter& operator=(const NSNumberFormatter&) = delete;

    NSNumberFormatterStyle numberStyle() const;
    // Also resets the fraction digits and grouping to the style's own (decimal: 0 to 3 digits, grouped).
    void setNumberStyle(NSNumberFormatterStyle style);
    NSLocale locale() const;
    void setLocale(NSLocale locale);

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

private:
    struct Impl;
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};
