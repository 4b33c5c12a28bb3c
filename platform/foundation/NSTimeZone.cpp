#include "platform/foundation/NSTimeZone.h"

#include <cstdio>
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

}  // namespace

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithName(const std::string& name)
{
    if (name.empty()) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(IcuSupport::toUnicode(name)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return wrap(zone.release());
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
    // TZ names the zone directly when it is a zone name (as in TZ=Europe/Berlin or TZ=:Europe/Berlin).
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        if (auto zone = timeZoneWithName(name)) return zone;
    }
    return wrap(icu::TimeZone::detectHostTimeZone());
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
