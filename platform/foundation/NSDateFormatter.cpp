/*
 * Converts dates to text and back through an ICU SimpleDateFormat built from the formatter's
 * settings: either a fixed pattern or a pair of locale styles, plus a locale and a time zone. Each
 * setter stores its value in Impl under mutex_ and drops the cached format. The next
 * stringFromDate, dateFromString or dateFormat call rebuilds it through makeFormat. Archiving
 * writes the same settings under "NS." keys, and the coder constructor reads them back over the
 * defaults.
 */
#include "platform/foundation/NSDateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include "platform/foundation/IcuSupport.h"
#include "platform/foundation/NSCoder.h"

// Settings plus the cached ICU format. usesStyles picks between pattern and the two styles. A null
// format means either "not built yet" or "these settings format nothing", so each reader tries
// makeFormat again.
struct NSDateFormatter::Impl {
    NSLocale locale = NSLocale::currentLocale();
    std::shared_ptr<NSTimeZone> timeZone;
    std::string pattern;
    NSDateFormatterStyle dateStyle = NSDateFormatterNoStyle;
    NSDateFormatterStyle timeStyle = NSDateFormatterNoStyle;
    bool usesStyles = true;
    std::unique_ptr<icu::SimpleDateFormat> format;   // made on first use after a change
};

namespace {

const NSCodingRegistrar<NSDateFormatter> registrarOfNSDateFormatter("NSDateFormatter");

// Maps one to one. A value outside the enum falls through to kNone.
icu::DateFormat::EStyle icuStyle(NSDateFormatterStyle style)
{
    switch (style) {
    case NSDateFormatterNoStyle: return icu::DateFormat::kNone;
    case NSDateFormatterShortStyle: return icu::DateFormat::kShort;
    case NSDateFormatterMediumStyle: return icu::DateFormat::kMedium;
    case NSDateFormatterLongStyle: return icu::DateFormat::kLong;
    case NSDateFormatterFullStyle: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

// The format for the formatter's settings; null when it formats nothing.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const NSDateFormatter::Impl& settings)
{
    const icu::Locale icuLocale = IcuSupport::icuLocale(settings.locale);
    const NSDateFormatterStyle dateStyle = settings.dateStyle;
    const NSDateFormatterStyle timeStyle = settings.timeStyle;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::SimpleDateFormat> format;
    if (settings.usesStyles) {
        // With no styles at all there is nothing to format, so callers give an empty string or
        // nullopt.
        if (dateStyle == NSDateFormatterNoStyle && timeStyle == NSDateFormatterNoStyle) return nullptr;
        std::unique_ptr<icu::DateFormat> made(
            icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icuLocale));
        // createDateTimeInstance returns the base DateFormat. Only a SimpleDateFormat can report
        // and rewrite its pattern, so any other kind yields null.
        auto* simple = dynamic_cast<icu::SimpleDateFormat*>(made.get());
        if (!simple) return nullptr;
        // The unique_ptr gives up ownership only after the cast has succeeded, so the object is
        // never owned twice.
        made.release();
        format.reset(simple);
        // Recent locale data puts a narrow no-break space before the day period ("3:04 PM"); the
        // platform's texts have a plain blank there.
        icu::UnicodeString p;
        format->toPattern(p);
        p.findAndReplace(icu::UnicodeString(char16_t(0x202F)), icu::UnicodeString(u" "));
        format->applyPattern(p);
    } else {
        // In pattern mode an empty pattern formats nothing, just as both styles set to none does.
        if (settings.pattern.empty()) return nullptr;
        format = std::make_unique<icu::SimpleDateFormat>(IcuSupport::toUnicode(settings.pattern), icuLocale, status);
        // A pattern ICU rejects yields null, so later calls return empty results rather than
        // throwing.
        if (U_FAILURE(status)) return nullptr;
    }
    // Applied in both branches. The time zone must therefore never be null, which the constructor
    // and setTimeZone keep true.
    format->setTimeZone(*settings.timeZone->impl().zone);
    // Strict parsing: a field out of range, such as month 13, fails the parse instead of rolling
    // into the next year.
    format->setLenient(false);
    return format;
}

}  // namespace

NSDateFormatter::NSDateFormatter() : impl_(std::make_unique<Impl>())
{
    // The delegating coder constructor relies on this default when the archive names no known
    // zone.
    impl_->timeZone = NSTimeZone::defaultTimeZone();
}

NSDateFormatter::NSDateFormatter(NSCoder& coder) : NSDateFormatter()
{
    // Absent keys leave the defaults from the delegated constructor in place.
    if (auto identifier = coder.decodeStringForKey("NS.locale")) impl_->locale = NSLocale(*identifier);
    // An absent name is looked up as an empty string. When the lookup yields nothing, the default
    // zone stays.
    if (auto zone = NSTimeZone::timeZoneWithName(coder.decodeStringForKey("NS.timeZone").value_or("")))
        impl_->timeZone = std::move(zone);
    // A stored pattern wins, and the style keys are then not read at all. This matches
    // encodeWithCoder, which writes the pattern only in pattern mode.
    if (auto pattern = coder.decodeStringForKey("NS.dateFormat")) {
        impl_->pattern = std::move(*pattern);
        impl_->usesStyles = false;
    } else {
        auto style = [&](const char* key) {
            const int64_t value = coder.decodeIntegerForKey(key);
            // Integers outside 0...4 from a damaged or foreign archive become NoStyle instead of
            // an invalid enum value.
            return value >= NSDateFormatterNoStyle && value <= NSDateFormatterFullStyle ? NSDateFormatterStyle(value)
                                                                                       : NSDateFormatterNoStyle;
        };
        impl_->dateStyle = style("NS.dateStyle");
        impl_->timeStyle = style("NS.timeStyle");
    }
}

NSDateFormatter::~NSDateFormatter() = default;

std::shared_ptr<NSDateFormatter> NSDateFormatter::copy() const
{
    // Built before taking the lock. The cached format is not copied, so the copy builds its own on
    // first use. The time zone object is shared by both formatters.
    auto copied = std::make_shared<NSDateFormatter>();
    std::lock_guard lock(mutex_);
    copied->impl_->locale = impl_->locale;
    copied->impl_->timeZone = impl_->timeZone;
    copied->impl_->pattern = impl_->pattern;
    copied->impl_->dateStyle = impl_->dateStyle;
    copied->impl_->timeStyle = impl_->timeStyle;
    copied->impl_->usesStyles = impl_->usesStyles;
    return copied;
}

void NSDateFormatter::encodeWithCoder(NSCoder& coder) const
{
    std::lock_guard lock(mutex_);
    coder.encodeString(impl_->locale.localeIdentifier(), "NS.locale");
    coder.encodeString(impl_->timeZone->name(), "NS.timeZone");
    // Styles are written even in pattern mode, where setDateFormat has left them at NoStyle. On
    // reading, the pattern key decides the mode.
    if (!impl_->usesStyles) coder.encodeString(impl_->pattern, "NS.dateFormat");
    coder.encodeInteger(impl_->dateStyle, "NS.dateStyle");
    coder.encodeInteger(impl_->timeStyle, "NS.timeStyle");
}

std::string NSDateFormatter::localizedStringFromDate(NSDate date, NSDateFormatterStyle dateStyle,
                                                     NSDateFormatterStyle timeStyle)
{
    NSDateFormatter formatter;
    formatter.setDateStyle(dateStyle);
    formatter.setTimeStyle(timeStyle);
    return formatter.stringFromDate(date);
}

// Does not lock; every caller already holds mutex_.
void NSDateFormatter::invalidateFormat() { impl_->format.reset(); }

std::string NSDateFormatter::dateFormat() const
{
    std::lock_guard lock(mutex_);
    // Pattern mode returns the text as set, even one ICU would reject. Style mode asks ICU for the
    // locale's pattern, after the narrow-space replacement.
    if (!impl_->usesStyles) return impl_->pattern;
    if (!impl_->format) impl_->format = makeFormat(*impl_);
    if (!impl_->format) return {};
    icu::UnicodeString p;
    impl_->format->toPattern(p);
    return IcuSupport::toUtf8(p);
}

void NSDateFormatter::setDateFormat(std::string pattern)
{
    std::lock_guard lock(mutex_);
    impl_->pattern = std::move(pattern);
    impl_->usesStyles = false;
    // Clearing the styles makes dateStyle() and timeStyle() report NoStyle while a pattern is in
    // force.
    impl_->dateStyle = NSDateFormatterNoStyle;
    impl_->timeStyle = NSDateFormatterNoStyle;
    invalidateFormat();
}

NSDateFormatterStyle NSDateFormatter::dateStyle() const
{
    std::lock_guard lock(mutex_);
    return impl_->dateStyle;
}

void NSDateFormatter::setDateStyle(NSDateFormatterStyle style)
{
    std::lock_guard lock(mutex_);
    impl_->dateStyle = style;
    // Switches back to styles. The old pattern stays stored but unused. For example,
    // setDateFormat("yyyy") then setDateStyle(Short) gives a date-only short text, because
    // timeStyle is NoStyle.
    impl_->usesStyles = true;
    invalidateFormat();
}

NSDateFormatterStyle NSDateFormatter::timeStyle() const
{
    std::lock_guard lock(mutex_);
    return impl_->timeStyle;
}

void NSDateFormatter::setTimeStyle(NSDateFormatterStyle style)
{
    std::lock_guard lock(mutex_);
    impl_->timeStyle = style;
    impl_->usesStyles = true;
    invalidateFormat();
}

NSLocale NSDateFormatter::locale() const
{
    std::lock_guard lock(mutex_);
    return impl_->locale;
}

void NSDateFormatter::setLocale(NSLocale locale)
{
    std::lock_guard lock(mutex_);
    impl_->locale = std::move(locale);
    invalidateFormat();
}

std::shared_ptr<NSTimeZone> NSDateFormatter::timeZone() const
{
    std::lock_guard lock(mutex_);
    return impl_->timeZone;
}

void NSDateFormatter::setTimeZone(std::shared_ptr<NSTimeZone> timeZone)
{
    std::lock_guard lock(mutex_);
    // A null zone falls back to the default, keeping makeFormat's dereference valid.
    impl_->timeZone = timeZone ? std::move(timeZone) : NSTimeZone::defaultTimeZone();
    invalidateFormat();
}

std::string NSDateFormatter::stringFromDate(NSDate date) const
{
    std::lock_guard lock(mutex_);
    // The cache is built lazily under the lock. Concurrent callers must not share the ICU object
    // while it formats.
    if (!impl_->format) impl_->format = makeFormat(*impl_);
    if (!impl_->format) return {};
    icu::UnicodeString out;
    impl_->format->format(IcuSupport::toUDate(date), out);
    return IcuSupport::toUtf8(out);
}

std::optional<NSDate> NSDateFormatter::dateFromString(const std::string& text) const
{
    std::lock_guard lock(mutex_);
    if (!impl_->format) impl_->format = makeFormat(*impl_);
    if (!impl_->format) return std::nullopt;
    const icu::UnicodeString input = IcuSupport::toUnicode(text);
    icu::ParsePosition position(0);
    const UDate ms = impl_->format->parse(input, position);
    // A parse that stops early is a failure. With pattern "yyyy", "1999x" stops at index 4 of 5
    // and returns nullopt.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return IcuSupport::fromUDate(ms);
}
