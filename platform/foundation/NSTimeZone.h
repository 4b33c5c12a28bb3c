#pragma once
// NSTimeZone: a zone of the time-zone database (ICU). The default zone is the one of the environment
// (TZ, else the system's); tests set it (e.g. "Europe/Berlin").

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSDate.h"

class NSTimeZone {
public:
    // A zone of the database by name, or a POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3" (named by
    // its text); null when it is neither.
    static std::shared_ptr<NSTimeZone> timeZoneWithName(const std::string& name);
    // A fixed offset, named like "GMT+0100" ("GMT" for 0).
    static std::shared_ptr<NSTimeZone> timeZoneForSecondsFromGMT(int64_t seconds);
    // The zone of the environment: TZ read as the C library reads it (a zone name or a POSIX rule; empty
    // or unknown is UTC), else, when TZ is unset, the machine's.
    static std::shared_ptr<NSTimeZone> systemTimeZone();
    // The zone the process works in: the system zone unless set. localTimeZone() is the same zone.
    static std::shared_ptr<NSTimeZone> defaultTimeZone();
    static std::shared_ptr<NSTimeZone> localTimeZone() { return defaultTimeZone(); }
    // Null goes back to the system zone. Reset between tests.
    static void setDefaultTimeZone(std::shared_ptr<NSTimeZone> zone);

    const std::string& name() const { return name_; }
    int64_t secondsFromGMTForDate(NSDate date) const;
    int64_t secondsFromGMT() const;
    bool isDaylightSavingTimeForDate(NSDate date) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }
    NSTimeZone(std::string name, std::shared_ptr<const Impl> impl) : name_(std::move(name)), impl_(std::move(impl)) {}

private:
    std::string name_;
    std::shared_ptr<const Impl> impl_;
};
