/*
 * Checks a date against the range's seconds since 1970, and writes that range out in UTC.
 */
#include "platform/frontend/ClockRange.h"

namespace ClockRange {

bool contains(NSDate date)
{
    const double since1970 = date.timeIntervalSince1970();
    // The last second counts whole: 4294967295.5 lies inside, 4294967296 outside.
    return since1970 >= kFirstSince1970 && since1970 < kLastSince1970 + 1;
}

std::string text()
{
    // A description reads "yyyy-MM-dd HH:mm:ss +0000".
    auto utc = [](double since1970) { return NSDate::dateWithTimeIntervalSince1970(since1970).description().substr(0, 19); };
    return "from " + utc(kFirstSince1970) + " to " + utc(kLastSince1970) + " UTC";
}

}  // namespace ClockRange
