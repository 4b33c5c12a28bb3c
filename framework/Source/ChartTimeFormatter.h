#pragma once
// ChartTimeFormatter: a number formatter that reads an axis value as seconds after a reference date and
// writes that date through its date formatter, so a time axis can be labelled with dates (set it as an
// axis's labelFormatter). Shared by std::shared_ptr; archivable and copyable. Main thread only, like the
// axes that use it.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSNumberFormatter.h"

class ChartTimeFormatter : public NSNumberFormatter {
public:
    // init: a date formatter with the medium date and time styles.
    ChartTimeFormatter();
    // initWithDateFormatter: -- the formatter is shared, not copied (null formats nothing); no reference date.
    explicit ChartTimeFormatter(std::shared_ptr<NSDateFormatter> aDateFormatter);
    // initWithCoder: -- the number formatter's keys, then "ChartTimeFormatter.*".
    explicit ChartTimeFormatter(NSCoder& coder);

    // A new date formatter with the medium date and time styles (what init gives both date formatters).
    static std::shared_ptr<NSDateFormatter> mediumDateFormatter();

    // A new formatter with copies of this one's date formatter and reference date.
    std::shared_ptr<ChartTimeFormatter> copy() const;

    const std::shared_ptr<NSDateFormatter>& dateFormatter() const { return dateFormatter_; }
    void setDateFormatter(std::shared_ptr<NSDateFormatter> newFormatter) { dateFormatter_ = std::move(newFormatter); }
    // Empty: the platform's reference date (2001-01-01 00:00:00 UTC).
    const std::optional<NSDate>& referenceDate() const { return referenceDate_; }
    void setReferenceDate(std::optional<NSDate> newDate) { referenceDate_ = newDate; }

    // The date `value` seconds after the reference date, as the date formatter writes it; empty for a
    // null value (an object that is not a number) or without a date formatter.
    std::optional<std::string> stringForObjectValue(const std::shared_ptr<NSNumber>& value) const override;

    std::string classForCoder() const override { return "ChartTimeFormatter"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::shared_ptr<NSDateFormatter> dateFormatter_;
    std::optional<NSDate> referenceDate_;
};
