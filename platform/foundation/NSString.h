#pragma once
// Texts are std::string in UTF-8. NSString holds the platform's text operations as free functions:
// printf-style formatting with %@, trimming, splitting, numeric readings and Unicode case mapping.
// Counts and ranges are in UTF-16 units, as the platform counts characters.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

struct NSError;

// One argument of a format. Built implicitly from numbers, texts, values and anything that has a
// description() member, so format("%@ %d", name, count) reads like the platform.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Real, Text, Pointer };

    template <std::signed_integral T> FormatArg(T v) : kind_(Kind::Signed), i_(int64_t(v)) {}
    template <std::unsigned_integral T> FormatArg(T v) : kind_(Kind::Unsigned), u_(uint64_t(v)) {}
    FormatArg(bool v) : kind_(Kind::Signed), i_(v ? 1 : 0) {}
    FormatArg(char v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(double v) : kind_(Kind::Real), d_(v) {}
    FormatArg(float v) : kind_(Kind::Real), d_(v) {}
    FormatArg(const char* s) : kind_(Kind::Text), s_(s ? s : "(null)") {}
    FormatArg(const std::string& s) : kind_(Kind::Text), s_(s) {}
    FormatArg(std::string_view s) : kind_(Kind::Text), s_(s) {}
    FormatArg(const Value& v);
    FormatArg(const NSError& e);
    FormatArg(const void* p) : kind_(Kind::Pointer), p_(p) {}
    template <class T>
        requires requires(const T& t) { { t.description() } -> std::convertible_to<std::string>; }
    FormatArg(const T& t) : kind_(Kind::Text), s_(t.description()) {}

    Kind kind() const { return kind_; }
    int64_t asSigned() const;
    uint64_t asUnsigned() const;
    double asReal() const;
    std::string asText() const;   // %@: the text, or the description of a number
    const void* asPointer() const { return p_; }

private:
    Kind kind_;
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double d_ = 0;
    std::string s_;
    const void* p_ = nullptr;
};

namespace NSString {

// printf-style formatting, independent of the process locale (the decimal point is always '.').
// Specifiers: %@ %d %i %u %ld %lld %lli %lu %llu %hhd %hd %f %g %e %s %c %x %X %o %p %zu %zd %%, with
// flags, width, precision and '*'. A missing argument formats as empty/0; positional %1$@ is accepted.
std::string formatArgs(std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string format(std::string_view fmt, const A&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return formatArgs(fmt, std::span<const FormatArg>(list, sizeof...(A)));
}

// Trimming: "whitespace and newlines" (blanks, tabs, line ends and the other Unicode spaces) and
// "whitespace" (blanks and tabs only).
std::string trimWhitespaceAndNewlines(std::string_view s);
std::string trimWhitespace(std::string_view s);

std::vector<std::string> componentsSeparatedByString(std::string_view s, std::string_view separator);
std::string componentsJoinedByString(const std::vector<std::string>& parts, std::string_view separator);
std::string replaceOccurrences(std::string_view s, std::string_view target, std::string_view replacement);
bool contains(std::string_view s, std::string_view part);

// Numeric readings as the platform reads a text: leading white space skipped, an optional sign, then
// digits up to the first non-digit; 0 when nothing is read. intValue saturates at the 32-bit limits.
int32_t intValue(std::string_view s);
int64_t longLongValue(std::string_view s);
int64_t integerValue(std::string_view s);
double doubleValue(std::string_view s);
float floatValue(std::string_view s);
// YES for a leading 'Y', 'y', 'T', 't' or a non-zero digit, after white space and an optional sign.
bool boolValue(std::string_view s);

// Case mapping by Unicode rules (ICU), locale-independent.
std::string uppercaseString(std::string_view s);
std::string lowercaseString(std::string_view s);
std::string capitalizedString(std::string_view s);

// Length and ranges in UTF-16 code units.
size_t length(std::string_view s);
std::string substringWithRange(std::string_view s, size_t location, size_t length);
std::string substringToIndex(std::string_view s, size_t index);
std::string substringFromIndex(std::string_view s, size_t index);
std::u16string toUTF16(std::string_view s);
std::string fromUTF16(std::u16string_view s);

// Percent-encoding for URL query values (everything but unreserved characters is encoded) and back.
std::string percentEncode(std::string_view s);
std::string percentDecode(std::string_view s);

// The text through an ICU transform ("Any-Latin; Latin-ASCII" spells any script in plain ASCII
// letters); empty when the transform is unknown.
std::optional<std::string> applyingTransform(std::string_view s, std::string_view transform);

}  // namespace NSString
