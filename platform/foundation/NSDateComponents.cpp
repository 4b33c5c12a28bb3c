/*
 * Maps one calendar unit to its field, so callers can read or write date parts by unit instead of
 * by named accessor.
 */
#include "platform/foundation/NSDateComponents.h"

int64_t NSDateComponents::valueForComponent(NSCalendarUnit unit) const
{
    // Each listed unit has its own case; a combined value such as NSCalendarUnitYear |
    // NSCalendarUnitMonth matches none and falls through.
    switch (unit) {
    case NSCalendarUnitEra: return era_;
    case NSCalendarUnitYear: return year_;
    case NSCalendarUnitMonth: return month_;
    case NSCalendarUnitDay: return day_;
    case NSCalendarUnitHour: return hour_;
    case NSCalendarUnitMinute: return minute_;
    case NSCalendarUnitSecond: return second_;
    case NSCalendarUnitNanosecond: return nanosecond_;
    case NSCalendarUnitWeek: return week_;
    case NSCalendarUnitWeekday: return weekday_;
    case NSCalendarUnitWeekdayOrdinal: return weekdayOrdinal_;
    case NSCalendarUnitQuarter: return quarter_;
    case NSCalendarUnitWeekOfMonth: return weekOfMonth_;
    case NSCalendarUnitWeekOfYear: return weekOfYear_;
    case NSCalendarUnitYearForWeekOfYear: return yearForWeekOfYear_;
    }
    // A field never set also reads as NSDateComponentUndefined, so this result alone cannot tell
    // an unknown unit from an unset one.
    return NSDateComponentUndefined;
}

void NSDateComponents::setValue(int64_t value, NSCalendarUnit unit)
{
    // A unit matching no case, such as a combination of flags, changes no field.
    switch (unit) {
    case NSCalendarUnitEra: era_ = value; break;
    case NSCalendarUnitYear: year_ = value; break;
    case NSCalendarUnitMonth: month_ = value; break;
    case NSCalendarUnitDay: day_ = value; break;
    case NSCalendarUnitHour: hour_ = value; break;
    case NSCalendarUnitMinute: minute_ = value; break;
    case NSCalendarUnitSecond: second_ = value; break;
    case NSCalendarUnitNanosecond: nanosecond_ = value; break;
    case NSCalendarUnitWeek: week_ = value; break;
    case NSCalendarUnitWeekday: weekday_ = value; break;
    case NSCalendarUnitWeekdayOrdinal: weekdayOrdinal_ = value; break;
    case NSCalendarUnitQuarter: quarter_ = value; break;
    case NSCalendarUnitWeekOfMonth: weekOfMonth_ = value; break;
    case NSCalendarUnitWeekOfYear: weekOfYear_ = value; break;
    case NSCalendarUnitYearForWeekOfYear: yearForWeekOfYear_ = value; break;
    }
}
