#pragma once
// ChartCalendarFormatter: a number formatter that reads an axis value as a whole number of calendar
// units (days, months, ...) after a reference date, counted by calendar arithmetic (one month after
// 31 January is the calendar's last day of February), and writes that date through its date formatter.
// Shared by std::shared_ptr; archivable and copyable. Main thread only, like the axes that use it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSNumberFormatter.h"

// The two unit values the formatter cannot count in; stringForObjectValue raises "ChartException" for them.
inline constexpr uint64_t ChartCalendarUnitCalendar = 1u << 20;
inline constexpr uint64_t ChartCalendarUnitTimeZone = 1u << 21;

class ChartCalendarFormatter : public NSNumberFormatter {
public:
    // init: a date formatter with the medium date and time styles.
    ChartCalendarFormatter();
    // initWithDateFormatter: -- the formatter is shared (null formats nothing); no reference date or
    // calendar; the unit is the era (2).
    explicit ChartCalendarFormatter(std::shared_ptr<NSDateFormatter> aDateFormatter);
    // initWithCoder: -- the number formatter's keys, then "ChartCalendarFormatter.*".
    explicit ChartCalendarFormatter(NSCoder& coder);

    // A new formatter with copies of this one's date formatter, reference date and calendar, and its unit.
    std::shared_ptr<ChartCalendarFormatter> copy() const;

    const std::shared_ptr<NSDateFormatter>& dateFormatter() const { return dateFormatter_; }
    void setDateFormatter(std::shared_ptr<NSDateFormatter> newFormatter) { dateFormatter_ = std::move(newFormatter); }
    // Empty: the platform's reference date (2001-01-01 00:00:00 UTC).
    const std::optional<NSDate>& referenceDate() const { return referenceDate_; }
    void setReferenceDate(std::optional<NSDate> newDate) { referenceDate_ = newDate; }
    // Null: the current calendar at the time of formatting. The setter keeps a copy.
    const std::shared_ptr<NSCalendar>& referenceCalendar() const { return referenceCalendar_; }
    void setReferenceCalendar(const std::shared_ptr<NSCalendar>& newCalendar)
    {
        referenceCalendar_ = newCalendar ? newCalendar->copy() : nullptr;
    }
    // The platform calendar unit (NSCalendarUnit) one step of the value counts.
    uint64_t referenceCalendarUnit() const { return referenceCalendarUnit_; }
    void setReferenceCalendarUnit(uint64_t newUnit) { referenceCalendarUnit_ = newUnit; }

    // The date `value` units after the reference date (a null value counts 0; a unit that names no
    // component adds nothing), as the date formatter writes it; empty without a date formatter or when
    // the calendar cannot reach the date. The calendar and time-zone units raise "ChartException"
    // ("Unsupported calendar unit: NSCalendarCalendarUnit" / "...: NSTimeZoneCalendarUnit").
    std::optional<std::string> stringForObjectValue(const std::shared_ptr<NSNumber>& value) const override;

    std::string classForCoder() const override { return "ChartCalendarFormatter"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::shared_ptr<NSDateFormatter> dateFormatter_;
    std::optional<NSDate> referenceDate_;
    std::shared_ptr<NSCalendar> referenceCalendar_;
    uint64_t referenceCalendarUnit_ = NSCalendarUnitEra;
};
