#pragma once
// Private to the foundation stand-in: the ICU objects behind NSLocale and NSTimeZone, and text and
// time conversion. Included only by .cpp files of platform/foundation.

#include <memory>
#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSTimeZone.h"

struct NSTimeZone::Impl {
    std::unique_ptr<icu::TimeZone> zone;
};

namespace IcuSupport {

inline icu::UnicodeString toUnicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline icu::Locale icuLocale(const NSLocale& locale)
{
    return icu::Locale::createCanonical(locale.localeIdentifier().c_str());
}

inline std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU counts milliseconds since 1970.
inline UDate toUDate(NSDate date) { return date.timeIntervalSince1970() * 1000.0; }
inline NSDate fromUDate(UDate ms) { return NSDate::dateWithTimeIntervalSince1970(ms / 1000.0); }

}  // namespace IcuSupport
