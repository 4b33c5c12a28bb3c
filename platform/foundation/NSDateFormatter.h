#pragma once
// NSDateFormatter: dates to texts and back (ICU), either by a fixed pattern ("yyyy-MM-dd HH:mm:ss Z")
// or by the locale's date and time styles. A new formatter takes the current locale and the default
// time zone. Reading a text must consume all of it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSTimeZone.h"

enum NSDateFormatterStyle : int64_t {
    NSDateFormatterNoStyle = 0,
    NSDateFormatterShortStyle = 1,
    NSDateFormatterMediumStyle = 2,
    NSDateFormatterLongStyle = 3,
    NSDateFormatterFullStyle = 4,
};

class NSDateFormatter {
public:
    NSDateFormatter();
    ~NSDateFormatter();
    NSDateFormatter(const NSDateFormatter&) = delete;
    NSDateFormatter& operator=(const NSDateFormatter&) = delete;

    // The locale's text for the date and time styles, in the current locale and default time zone.
    static std::string localizedStringFromDate(NSDate date, NSDateFormatterStyle dateStyle,
                                               NSDateFormatterStyle timeStyle);

    // The pattern in use; with styles set, the locale's pattern for them.
    std::string dateFormat() const;
    // A fixed pattern; the styles no longer apply.
    void setDateFormat(std::string pattern);
    NSDateFormatterStyle dateStyle() const;
    void setDateStyle(NSDateFormatterStyle style);
    NSDateFormatterStyle timeStyle() const;
    void setTimeStyle(NSDateFormatterStyle style);
    NSLocale locale() const;
    void setLocale(NSLocale locale);
    std::shared_ptr<NSTimeZone> timeZone() const;
    void setTimeZone(std::shared_ptr<NSTimeZone> timeZone);

    // Empty when both styles are none and no pattern is set.
    std::string stringFromDate(NSDate date) const;
    // Empty when the text does not match the pattern as a whole.
    std::optional<NSDate> dateFromString(const std::string& text) const;

    struct Impl;   // the implementation's

private:
    void invalidateFormat();
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};
