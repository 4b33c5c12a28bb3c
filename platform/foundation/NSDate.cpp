#include "platform/foundation/NSDate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/foundation/Clock.h"

namespace {

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

}  // namespace

NSDate NSDate::date() { return Clock::now(); }

NSDate NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval t) { return Clock::now().dateByAddingTimeInterval(t); }

NSTimeInterval NSDate::timeIntervalSinceNow() const { return timeIntervalSinceDate(Clock::now()); }

std::string NSDate::description() const
{
    // The text has room for four-digit years only, and a far-off or undefined time has no integer
    // count of seconds: such dates read as the first or last second of the years 1 to 9999.
    constexpr double kFirstSecond = -62135596800.0;   // 0001-01-01 00:00:00 UTC, since 1970
    constexpr double kLastSecond = 253402300799.0;    // 9999-12-31 23:59:59 UTC
    const double since1970 = timeIntervalSince1970();
    const double clamped = std::isnan(since1970) ? kFirstSecond : std::clamp(std::floor(since1970), kFirstSecond, kLastSecond);
    const auto seconds = static_cast<int64_t>(clamped);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02d:%02d:%02d +0000", static_cast<long long>(year), month, day,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}
