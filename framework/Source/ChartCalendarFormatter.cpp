/*
 * Turns an axis number into a date string. stringForObjectValue builds date components holding the
 * number in the formatter's one unit, adds them to the reference date with the reference calendar
 * (or the current one), and hands the date to the date formatter. The coder constructor and
 * encodeWithCoder use the same "ChartCalendarFormatter.*" keys after the number formatter's own.
 * copy duplicates the date formatter and the calendar, so a copy shares neither.
 */
#include "framework/Source/ChartCalendarFormatter.h"

#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartTimeFormatter.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDateComponents.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNumber.h"

namespace {

const NSCodingRegistrar<ChartCalendarFormatter> registrarOfChartCalendarFormatter("ChartCalendarFormatter");

// Components with the one unit set to the count; a unit that names no component leaves them empty.
NSDateComponents componentsForUnit(uint64_t unit, int64_t count)
{
    // The calendar and time-zone units are tested before the switch because the switch does not
    // list them; without these checks they would reach the default and silently add nothing.
    if (unit == ChartCalendarUnitCalendar)
        NSException::raise(ChartException, "Unsupported calendar unit: NSCalendarCalendarUnit");
    if (unit == ChartCalendarUnitTimeZone)
        NSException::raise(ChartException, "Unsupported calendar unit: NSTimeZoneCalendarUnit");
    NSDateComponents components;
    switch (unit) {
    case NSCalendarUnitEra:
    case NSCalendarUnitYear:
    case NSCalendarUnitMonth:
    case NSCalendarUnitDay:
    case NSCalendarUnitHour:
    case NSCalendarUnitMinute:
    case NSCalendarUnitSecond:
    case NSCalendarUnitWeek:
    case NSCalendarUnitWeekday:
    case NSCalendarUnitWeekdayOrdinal:
    case NSCalendarUnitQuarter:
    case NSCalendarUnitWeekOfMonth:
    case NSCalendarUnitWeekOfYear:
    // For example, the month unit with a value of 3 gives components of three months.
    case NSCalendarUnitYearForWeekOfYear: components.setValue(count, NSCalendarUnit(unit)); break;
    default: break;
    }
    return components;
}

}  // namespace

ChartCalendarFormatter::ChartCalendarFormatter() : ChartCalendarFormatter(ChartTimeFormatter::mediumDateFormatter()) {}

ChartCalendarFormatter::ChartCalendarFormatter(std::shared_ptr<NSDateFormatter> aDateFormatter)
    : dateFormatter_(std::move(aDateFormatter))
{
}

ChartCalendarFormatter::ChartCalendarFormatter(NSCoder& coder) : NSNumberFormatter(coder)
{
    dateFormatter_ = coder.decodeObjectOfClass<NSDateFormatter>("ChartCalendarFormatter.dateFormatter");
    const Value date = coder.decodePropertyListForKey("ChartCalendarFormatter.referenceDate");
    // The reference date is set only when the stored property list is a date. encodeWithCoder
    // leaves the key out when there is no date, so decoding that archive leaves the date empty.
    if (const NSDate* reference = date.asDate()) referenceDate_ = *reference;
    // Goes through the setter, so the formatter keeps its own copy of the decoded calendar.
    setReferenceCalendar(coder.decodeObjectOfClass<NSCalendar>("ChartCalendarFormatter.referenceCalendar"));
    referenceCalendarUnit_ = uint64_t(coder.decodeIntegerForKey("ChartCalendarFormatter.referenceCalendarUnit"));
}

std::shared_ptr<ChartCalendarFormatter> ChartCalendarFormatter::copy() const
{
    auto copied = std::make_shared<ChartCalendarFormatter>();
    // Copied rather than shared, so changing the copy's date formatter leaves this one alone; a
    // null one stays null.
    copied->dateFormatter_ = dateFormatter_ ? dateFormatter_->copy() : nullptr;
    copied->referenceDate_ = referenceDate_;
    copied->setReferenceCalendar(referenceCalendar_);
    copied->referenceCalendarUnit_ = referenceCalendarUnit_;
    return copied;
}

std::optional<std::string> ChartCalendarFormatter::stringForObjectValue(const std::shared_ptr<NSNumber>& value) const
{
    // The components are built before the date formatter is checked, so the calendar and time-zone
    // units raise even when there is no date formatter.
    const NSDateComponents components = componentsForUnit(referenceCalendarUnit_, value ? value->integerValue() : 0);
    if (!dateFormatter_) return std::nullopt;
    // Worked example: with no reference date, the month unit and a value of 2, the date is the
    // platform reference date plus two months.
    const NSDate start = referenceDate_.value_or(NSDate::dateWithTimeIntervalSinceReferenceDate(0));
    const std::shared_ptr<NSCalendar> calendar = referenceCalendar_ ? referenceCalendar_ : NSCalendar::currentCalendar();
    const std::optional<NSDate> date = calendar->dateByAddingComponents(components, start);
    if (!date) return std::nullopt;
    return dateFormatter_->stringFromDate(*date);
}

void ChartCalendarFormatter::encodeWithCoder(NSCoder& coder) const
{
    NSNumberFormatter::encodeWithCoder(coder);
    coder.encodeObject(dateFormatter_, "ChartCalendarFormatter.dateFormatter");
    if (referenceDate_) coder.encodePropertyList(Value(*referenceDate_), "ChartCalendarFormatter.referenceDate");
    coder.encodeObject(referenceCalendar_, "ChartCalendarFormatter.referenceCalendar");
    coder.encodeInteger(int64_t(referenceCalendarUnit_), "ChartCalendarFormatter.referenceCalendarUnit");
}
