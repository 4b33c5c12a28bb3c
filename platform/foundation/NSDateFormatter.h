#pragma once
// NSDateFormatter: dates to texts and back (ICU), either by a fixed pattern ("yyyy-MM-dd HH:mm:ss Z")
// or by the locale's date and time styles. A new formatter takes the current locale and the default
// time zone. Reading a text must consume all of it. Archivable (locale, time zone by name, pattern or
// styles); copy() makes an independent formatter with the same settings.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSCoding.h"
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

class NSDateFormatter : public NSCoding {
public:
    NSDateFormatter();
    // initWithCoder: -- a zone name the database no longer knows falls back to the default zone.
    explicit NSDateFormatter(NSCoder& coder);
    ~NSDateFormatter() override;
    NSDateFormatter(const NSDateFormatter&) = delete;
    NSDateFormatter& operator=(const NSDateFormatter&) = delete;

    // The locale's text for the date and time styles, in the current locale and default time zone.
    static std::string localizedStringFromDate(NSDate date, NSDateFormatterStyle dateStyle,
                                               NSDateFormatterStyle timeStyle);

    // A new formatter with this one's locale, time zone and pattern or styles.
    std::shared_ptr<NSDateFormatter> copy() const;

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

    // "NS.locale", "NS.timeZone", "NS.dateFormat" (texts; the pattern only when one is set),
    // "NS.dateStyle", "NS.timeStyle" (integers).
    std::string classForCoder() const override { return "NSDateFormatter"; }
    void encodeWithCoder(NSCoder& coder) const override;

    struct Impl;   // the implementation's

private:
    void invalidateFormat();
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};
