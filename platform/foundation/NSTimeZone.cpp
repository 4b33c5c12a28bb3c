#include "platform/foundation/NSTimeZone.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <cstdlib>
#include <mutex>

#include <unicode/simpletz.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/IcuSupport.h"

namespace {

std::shared_ptr<NSTimeZone> wrap(icu::TimeZone* zone)
{
    icu::UnicodeString id;
    zone->getID(id);
    auto impl = std::make_shared<NSTimeZone::Impl>();
    impl->zone.reset(zone);
    return std::make_shared<NSTimeZone>(IcuSupport::toUtf8(id), std::move(impl));
}

struct DefaultZone {
    std::mutex mutex;
    std::shared_ptr<NSTimeZone> zone;   // null: the system zone
};

DefaultZone& defaultZone()
{
    static DefaultZone* d = [] {
        auto* made = new DefaultZone;
        Environment::registerReset("NSTimeZone.default", [] { NSTimeZone::setDefaultTimeZone(nullptr); });
        return made;
    }();
    return *d;
}

// A POSIX time-zone rule as the C library reads TZ: "std offset [dst [offset] [,start[/time],end[/time]]]",
// e.g. "CET-1CEST,M3.5.0,M10.5.0/3" or "<+03>-3". Offsets are what local time adds to reach UTC.
class PosixRule {
public:
    explicit PosixRule(std::string_view text) : text_(text) {}

    // The zone the rule describes, named by the rule's text; null when the text is not such a rule.
    std::unique_ptr<icu::TimeZone> zone()
    {
        if (!name() || !offset(&standard_)) return nullptr;
        const icu::UnicodeString id = IcuSupport::toUnicode(std::string(text_));
        if (at_ == text_.size()) return std::make_unique<icu::SimpleTimeZone>(-standard_ * 1000, id);
        if (!name()) return nullptr;
        int32_t daylight = standard_ - 3600;
        if (at_ < text_.size() && text_[at_] != ',' && !offset(&daylight)) return nullptr;
        // Without dates the C library takes the United States' rule.
        Transition start { 3, 2, 0, 7200 }, end { 11, 1, 0, 7200 };
        if (at_ < text_.size()) {
            if (!skip(',') || !transition(&start) || !skip(',') || !transition(&end) || at_ != text_.size()) return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        auto zone = std::make_unique<icu::SimpleTimeZone>(-standard_ * 1000, id, int8_t(start.month - 1), int8_t(start.week),
            int8_t(start.weekday), start.time * 1000, icu::SimpleTimeZone::WALL_TIME, int8_t(end.month - 1),
            int8_t(end.week), int8_t(end.weekday), end.time * 1000, icu::SimpleTimeZone::WALL_TIME,
            (standard_ - daylight) * 1000, status);
        if (U_FAILURE(status)) return nullptr;
        return zone;
    }

private:
    // A change of offset in ICU's terms: a week in the month (-1 the last) and a weekday (1 Sunday), or a
    // day of the month with weekday 0; the local time of day in seconds.
    struct Transition {
        int month;
        int week;
        int weekday;
        int32_t time;
    };

    bool skip(char c)
    {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool number(int* value, int maxDigits)
    {
        int digits = 0;
        *value = 0;
        while (at_ < text_.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            *value = *value * 10 + (text_[at_++] - '0');
            ++digits;
        }
        return digits > 0;
    }
    // "CET", or "<+03>" for names with digits and signs.
    bool name()
    {
        const size_t start = at_;
        if (skip('<')) {
            while (at_ < text_.size() && text_[at_] != '>') ++at_;
            return at_ - start >= 4 && skip('>');
        }
        while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_]))) ++at_;
        return at_ - start >= 3;
    }
    // [+|-]hh[:mm[:ss]] in seconds.
    bool offset(int32_t* seconds)
    {
        const int sign = skip('-') ? -1 : (skip('+'), 1);
        int h = 0, m = 0, sec = 0;
        if (!number(&h, 3) || h > 167) return false;
        if (skip(':') && (!number(&m, 2) || m > 59 || (skip(':') && (!number(&sec, 2) || sec > 59)))) return false;
        *seconds = sign * (h * 3600 + m * 60 + sec);
        return true;
    }
    // Mm.w.d, Jn (1-365, no 29 February) or n (0-365), with an optional /time.
    bool transition(Transition* t)
    {
        if (skip('M')) {
            int m = 0, w = 0, d = 0;
            if (!number(&m, 2) || !skip('.') || !number(&w, 1) || !skip('.') || !number(&d, 1)) return false;
            if (m < 1 || m > 12 || w < 1 || w > 5 || d > 6) return false;
            *t = Transition { m, w == 5 ? -1 : w, d + 1, 7200 };
        } else {
            const bool julian = skip('J');
            int n = 0;
            if (!number(&n, 3) || n > 365 || (julian && n < 1)) return false;
            // Zero-based days count 29 February in leap years; taken here as the one-based form, a day
            // off from March on in those years.
            int day = julian ? n : n + 1;
            static constexpr int kMonthLengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
            int month = 1;
            while (month < 12 && day > kMonthLengths[month - 1]) day -= kMonthLengths[month++ - 1];
            *t = Transition { month, std::min(day, kMonthLengths[month - 1]), 0, 7200 };
        }
        if (skip('/')) {
            int32_t seconds = 0;
            if (!offset(&seconds) || seconds < 0 || seconds > 86400) return false;
            t->time = seconds;
        }
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
    int32_t standard_ = 0;
};

}  // namespace

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithName(const std::string& name)
{
    if (name.empty()) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(IcuSupport::toUnicode(name)));
    if (zone && *zone != icu::TimeZone::getUnknown()) return wrap(zone.release());
    if (auto rule = PosixRule(name).zone()) return wrap(rule.release());
    return nullptr;
}

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneForSecondsFromGMT(int64_t seconds)
{
    char name[32] = "GMT";
    if (seconds != 0) {
        const int64_t a = seconds < 0 ? -seconds : seconds;
        std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', int(a / 3600), int(a / 60 % 60));
    }
    return wrap(new icu::SimpleTimeZone(static_cast<int32_t>(seconds * 1000), IcuSupport::toUnicode(name)));
}

std::shared_ptr<NSTimeZone> NSTimeZone::systemTimeZone()
{
    // TZ as the C library reads it: a zone name (TZ=Europe/Berlin, TZ=:Europe/Berlin) or a POSIX rule;
    // empty or unknown means UTC. Unset: the machine's zone.
    const char* tz = std::getenv("TZ");
    if (!tz) return wrap(icu::TimeZone::detectHostTimeZone());
    const std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (auto zone = timeZoneWithName(name)) return zone;
    return wrap(icu::TimeZone::getGMT()->clone());
}

std::shared_ptr<NSTimeZone> NSTimeZone::defaultTimeZone()
{
    {
        DefaultZone& d = defaultZone();
        std::lock_guard lock(d.mutex);
        if (d.zone) return d.zone;
    }
    return systemTimeZone();
}

void NSTimeZone::setDefaultTimeZone(std::shared_ptr<NSTimeZone> zone)
{
    DefaultZone& d = defaultZone();
    std::lock_guard lock(d.mutex);
    d.zone = std::move(zone);
}

int64_t NSTimeZone::secondsFromGMTForDate(NSDate date) const
{
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(IcuSupport::toUDate(date), false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (int64_t(raw) + dst) / 1000;
}

int64_t NSTimeZone::secondsFromGMT() const { return secondsFromGMTForDate(Clock::now()); }

bool NSTimeZone::isDaylightSavingTimeForDate(NSDate date) const
{
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(IcuSupport::toUDate(date), false, raw, dst, status);
    return U_SUCCESS(status) && dst != 0;
}
