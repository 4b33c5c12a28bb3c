#pragma once
// NSDate: a point in time as seconds since the platform's reference date, 2001-01-01 00:00:00 UTC.
// "Now" comes from the stand-in's clock (Clock.h), so tests move time by hand.

#include <compare>
#include <string>

using NSTimeInterval = double;

// Seconds from 1970-01-01 UTC to the reference date 2001-01-01 UTC.
inline constexpr NSTimeInterval NSTimeIntervalSince1970 = 978307200.0;

struct NSDate {
    NSTimeInterval secondsSinceReferenceDate = 0;

    // The clock's current time.
    static NSDate date();
    static NSDate dateWithTimeIntervalSinceReferenceDate(NSTimeInterval t) { return NSDate{t}; }
    static NSDate dateWithTimeIntervalSince1970(NSTimeInterval t) { return NSDate{t - NSTimeIntervalSince1970}; }
    static NSDate dateWithTimeIntervalSinceNow(NSTimeInterval t);
    static NSDate distantFuture() { return NSDate{63113904000.0}; }
    static NSDate distantPast() { return NSDate{-63114076800.0}; }

    NSTimeInterval timeIntervalSinceReferenceDate() const { return secondsSinceReferenceDate; }
    NSTimeInterval timeIntervalSince1970() const { return secondsSinceReferenceDate + NSTimeIntervalSince1970; }
    NSTimeInterval timeIntervalSinceDate(NSDate other) const { return secondsSinceReferenceDate - other.secondsSinceReferenceDate; }
    NSTimeInterval timeIntervalSinceNow() const;
    NSDate dateByAddingTimeInterval(NSTimeInterval t) const { return NSDate{secondsSinceReferenceDate + t}; }

    // The platform's description: "yyyy-MM-dd HH:mm:ss +0000" in UTC, whole seconds (rounded down).
    // Always four-digit years: a date before 0001-01-01 00:00:00 (minus infinity and NaN included)
    // reads as that second, one after 9999-12-31 23:59:59 (plus infinity included) as that one.
    std::string description() const;

    friend auto operator<=>(const NSDate&, const NSDate&) = default;
};
