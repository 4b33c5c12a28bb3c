/*
 * Implements string helpers over UTF-8 std::string: printf-style formatting driven by FormatArg
 * values, trimming, splitting, joining and replacing, numeric parsing, ICU case mapping and
 * transforms, UTF-16 based lengths and substrings, and percent encoding. Lengths and ranges are
 * counted in UTF-16 code units, so substring calls convert to UTF-16, cut, and convert back. Each
 * numeric conversion in formatArgs is rebuilt into a C spec and printed by snprintf under the "C"
 * locale. The parsers first skip leading white space and line ends, then scan by hand and stop at
 * the first character that does not fit.
 */
#include "platform/foundation/NSString.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"

namespace {

// --- code points -------------------------------------------------------------------------------------

// Decodes the code point at s[i] and moves i past it; malformed bytes read as U+FFFD, one byte each.
UChar32 nextCodePoint(std::string_view s, size_t& i)
{
    // ICU's macro works on int32_t offsets, so the position is narrowed for the call and written
    // back; a negative result marks a malformed sequence.
    int32_t index = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), index, static_cast<int32_t>(s.size()), c);
    i = static_cast<size_t>(index);
    return c < 0 ? 0xFFFD : c;
}

void appendUTF8(std::string& out, UChar32 c)
{
    // U8_APPEND_UNSAFE does no checking, so values it cannot encode (negative, past U+10FFFF, or a
    // surrogate half such as 0xD800) are replaced first; every remaining code point fits the
    // 4-byte buffer.
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    char buffer[4];
    int32_t length = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), length, c);
    out.append(buffer, size_t(length));
}

// The platform's whitespace set: the Unicode space separators and the tab.
bool isWhitespace(UChar32 c)
{
    // The tab is a control character, not a space separator, so it is added by hand; U+0020 and
    // U+00A0 match through the category test.
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// The platform's whitespace-and-newline set adds the line ends, U+0085 and the line/paragraph separators.
bool isWhitespaceOrNewline(UChar32 c)
{
    if (isWhitespace(c)) return true;
    // Covers LF, VT, FF and CR plus NEL; the category test then adds U+2028 and U+2029.
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    const int8_t type = u_charType(c);
    return type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

template <class Predicate>
std::string trimmed(std::string_view s, Predicate isTrimmed)
{
    // `begin` starts at the size as a "nothing kept yet" mark and `end` follows the byte just past
    // the last kept code point, so one forward scan finds both edges. Example: "  ab " gives begin
    // 2 and end 4, so "ab"; an empty or all-trimmed input leaves begin >= end and returns empty.
    size_t begin = s.size();
    size_t end = 0;
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        if (!isTrimmed(nextCodePoint(s, i))) {
            if (begin == s.size()) begin = start;
            end = i;
        }
    }
    if (begin >= end) return {};
    return std::string(s.substr(begin, end - begin));
}

// Index just past leading white space and line ends.
size_t skipLeadingSpace(std::string_view s)
{
    // `i` only advances after a match, so the first code point that is not white space is left
    // unconsumed.
    size_t i = 0;
    while (i < s.size()) {
        size_t next = i;
        if (!isWhitespaceOrNewline(nextCodePoint(s, next))) break;
        i = next;
    }
    return i;
}

// --- formatting ---------------------------------------------------------------------------------------

// Numbers are formatted in the "C" locale whatever the process's locale, so the decimal point is '.'.
locale_t cLocale()
{
    // Made once, on the first call, and shared by every caller.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

template <class... T>
std::string cFormat(const std::string& spec, T... values)
{
    // uselocale changes only the calling thread and the previous locale is restored before
    // returning, so the process locale is untouched; under a locale with a decimal comma, 1.5
    // still prints "1.5".
    locale_t previous = uselocale(cLocale());
    char buffer[128];
    // snprintf returns the full length it needed; past 128 bytes the text is formatted again into
    // a string of n + 1 bytes for the terminator and then cut to n. A negative n (an encoding
    // error) leaves the result empty.
    int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), values...);
    std::string out;
    if (n >= 0 && size_t(n) < sizeof buffer) {
        out.assign(buffer, size_t(n));
    } else if (n >= 0) {
        out.resize(size_t(n) + 1);
        std::snprintf(out.data(), out.size(), spec.c_str(), values...);
        out.resize(size_t(n));
    }
    uselocale(previous);
    return out;
}

std::string shortestReal(double d)
{
    // NaN and the infinities get fixed spellings; any other value goes through to_chars without a
    // format, which gives the shortest text that reads back exactly, so 0.1 prints "0.1".
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

// The width named by the length modifiers: hh is Char, h Short, l Long, ll, q, j and L LongLong, z
// and t Size.
enum class Length { None, Char, Short, Long, LongLong, Size };

// Holds the flag characters other than '-' and the apostrophe; left alignment is kept apart, and
// -1 means the width or precision was not given.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    bool leftAlign = false;
    Length length = Length::None;
};

// Pads a text to the width in code points; texts are never zero-padded.
std::string padded(std::string text, const Spec& spec)
{
    // Precision cuts to at most that many code points, not bytes, so a multi-byte character is
    // never split: "%.2s" of "héllo" keeps "hé", three bytes.
    if (spec.precision >= 0) {
        size_t i = 0;
        for (int n = 0; n < spec.precision && i < text.size(); ++n) nextCodePoint(text, i);
        text.resize(i);
    }
    if (spec.width > 0) {
        // Width is compared with NSString::length, which counts UTF-16 units, so a character above
        // U+FFFF takes two columns.
        const size_t count = NSString::length(text);
        if (count < size_t(spec.width)) {
            const std::string fill(size_t(spec.width) - count, ' ');
            text = spec.leftAlign ? text + fill : fill + text;
        }
    }
    return text;
}

std::string numericSpec(const Spec& spec, const char* length, char conversion)
{
    // Rebuilds a C spec from the parsed parts with the caller's length and conversion: flags "0",
    // width 5, no precision, "ll" and 'd' give "%05lld". Left alignment is written back as '-'
    // because the parser keeps it out of `flags`.
    std::string out = "%" + spec.flags;
    if (spec.leftAlign && spec.flags.find('-') == std::string::npos) out += '-';
    if (spec.width >= 0) out += std::to_string(spec.width);
    if (spec.precision >= 0) {
        out += '.';
        out += std::to_string(spec.precision);
    }
    out += length;
    out += conversion;
    return out;
}

// A signed argument read at the width the length modifier names. Without a modifier the value is kept
// whole: the stand-in's callers pass typed integers, and cutting a 64-bit value to 32 bits would only
// corrupt it. An unsigned argument is reinterpreted, as the platform does.
int64_t signedAt(const FormatArg& arg, Length length)
{
    // With no modifier, an unsigned value that fits 32 bits is read as an int32, so 0xFFFFFFFF
    // prints -1; larger values keep all 64 bits.
    if (arg.kind() == FormatArg::Kind::Unsigned) {
        const uint64_t u = arg.asUnsigned();
        switch (length) {
        case Length::Char: return int8_t(u);
        case Length::Short: return int16_t(u);
        case Length::None: return u <= std::numeric_limits<uint32_t>::max() ? int64_t(int32_t(uint32_t(u))) : int64_t(u);
        default: return int64_t(u);
        }
    }
    const int64_t v = arg.asSigned();
    switch (length) {
    case Length::Char: return int8_t(v);
    case Length::Short: return int16_t(v);
    default: return v;
    }
}

// An unsigned argument at the width of the length modifier. A negative value without a modifier is read
// as 32 bits when it fits, as an int would be.
uint64_t unsignedAt(const FormatArg& arg, Length length)
{
    // Example: a signed -1 with no modifier prints 4294967295, not 18446744073709551615; values
    // below the int32 range keep all 64 bits.
    const uint64_t u = arg.asUnsigned();
    switch (length) {
    case Length::Char: return uint8_t(u);
    case Length::Short: return uint16_t(u);
    case Length::None: {
        if (arg.kind() == FormatArg::Kind::Signed) {
            const int64_t v = arg.asSigned();
            if (v < 0 && v >= std::numeric_limits<int32_t>::min()) return uint32_t(int32_t(v));
        }
        return u;
    }
    default: return u;
    }
}

// Digits are added only while n is under 100000, so the int cannot overflow; later digits are
// still consumed. "1234567" returns 123456 and moves past all seven.
int digitsAt(std::string_view format, size_t& i)
{
    int n = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        if (n < 100000) n = n * 10 + (format[i] - '0');
        ++i;
    }
    return n;
}

}  // namespace

// --- FormatArg ----------------------------------------------------------------------------------------

FormatArg::FormatArg(const Value& v)
{
    // Booleans and integers both become signed integers; reals stay doubles; every other value
    // type is carried as its description text.
    switch (v.type()) {
    case Value::Type::Boolean:
    case Value::Type::Integer:
        kind_ = Kind::Signed;
        i_ = v.longLongValue();
        break;
    case Value::Type::Real:
        kind_ = Kind::Real;
        d_ = v.doubleValue();
        break;
    default:
        kind_ = Kind::Text;
        s_ = v.description();
    }
}

FormatArg::FormatArg(const NSError& e) : kind_(Kind::Text), s_(e.description()) {}

int64_t FormatArg::asSigned() const
{
    switch (kind_) {
    case Kind::Signed: return i_;
    case Kind::Unsigned: return int64_t(u_);
    case Kind::Real:
        // NaN reads as 0, and values past about ±9.2e18 clamp to the int64 limits before the cast,
        // since a double outside that range has no int64 value.
        if (std::isnan(d_)) return 0;
        if (d_ >= 9.2e18) return std::numeric_limits<int64_t>::max();
        if (d_ <= -9.2e18) return std::numeric_limits<int64_t>::min();
        return int64_t(d_);
    // Text yields its leading integer, so " 42abc" reads as 42; a pointer yields its address.
    case Kind::Text: return NSString::longLongValue(s_);
    case Kind::Pointer: return int64_t(reinterpret_cast<intptr_t>(p_));
    }
    return 0;
}

uint64_t FormatArg::asUnsigned() const
{
    switch (kind_) {
    case Kind::Unsigned: return u_;
    case Kind::Pointer: return uint64_t(reinterpret_cast<uintptr_t>(p_));
    case Kind::Real:
        // Non-negative reals below about 2^64 convert directly; the rest go through the signed
        // path, so -1.0 becomes 18446744073709551615.
        if (d_ >= 0 && d_ < 1.8e19) return uint64_t(d_);
        return uint64_t(asSigned());
    default: return uint64_t(asSigned());
    }
}

double FormatArg::asReal() const
{
    switch (kind_) {
    case Kind::Real: return d_;
    case Kind::Signed: return double(i_);
    case Kind::Unsigned: return double(u_);
    case Kind::Text: return NSString::doubleValue(s_);
    case Kind::Pointer: return 0;
    }
    return 0;
}

std::string FormatArg::asText() const
{
    switch (kind_) {
    case Kind::Text: return s_;
    case Kind::Signed: return std::to_string(i_);
    case Kind::Unsigned: return std::to_string(u_);
    case Kind::Real: return shortestReal(d_);
    // A null pointer prints "(null)"; any other goes through "%p" in the "C" locale.
    case Kind::Pointer: return p_ ? cFormat("%p", p_) : "(null)";
    }
    return {};
}

namespace NSString {

// Walks the format once, copying plain text. Each '%' is read in the order C uses: an optional
// "n$" index, flags, width, precision, length modifiers, then the conversion. `nextArg` is the
// sequential index; positional specs jump it.
std::string formatArgs(std::string_view format, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(format.size() + 16);
    size_t nextArg = 0;
    const FormatArg zero(0);
    // Never fails: an index past the arguments yields the local zero and sets `present` false,
    // which the text and character conversions use to print nothing instead of "0".
    auto argAt = [&](size_t index, bool& present) -> const FormatArg& {
        present = index < args.size();
        return present ? args[index] : zero;
    };

    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        const size_t start = i++;
        // A lone '%' at the very end is kept as written.
        if (i >= format.size()) {
            out += '%';
            break;
        }
        if (format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }

        // Positional argument "%n$".
        size_t argIndex = nextArg;
        bool positional = false;
        {
            size_t j = i;
            const int n = digitsAt(format, j);
            // "%2$d" selects index 1. The index must be above zero and followed by '$'; otherwise
            // `i` is not moved and the digits are read again as flags and width, so "%05d" still
            // means zero-padded width 5.
            if (j > i && j < format.size() && format[j] == '$' && n > 0) {
                argIndex = size_t(n - 1);
                positional = true;
                i = j + 1;
            }
        }

        Spec spec;
        // The apostrophe (grouping) flag is accepted and dropped; '-' only sets left alignment.
        while (i < format.size() && std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) {
            if (format[i] == '-') spec.leftAlign = true;
            else if (format[i] != '\'') spec.flags += format[i];
            ++i;
        }
        // '*' takes the next sequential argument as width, even in a positional spec; a negative
        // width means left alignment, and the value is capped at 100000. Unless positional, the
        // value moves to the following argument: "%*d" with (5, 42) prints "   42".
        if (i < format.size() && format[i] == '*') {
            ++i;
            bool present;
            int64_t w = argAt(nextArg++, present).asSigned();
            if (w < 0) {
                spec.leftAlign = true;
                w = -w;
            }
            spec.width = int(std::min<int64_t>(w, 100000));
            if (!positional) argIndex = nextArg;
        } else if (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            spec.width = digitsAt(format, i);
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                ++i;
                bool present;
                const int64_t p = argAt(nextArg++, present).asSigned();
                // A negative '*' precision counts as no precision, as in C.
                spec.precision = p < 0 ? -1 : int(std::min<int64_t>(p, 100000));
                if (!positional) argIndex = nextArg;
            } else {
                // A '.' with no digits reads as precision 0.
                spec.precision = digitsAt(format, i);
            }
        }
        // Length modifiers.
        while (i < format.size()) {
            const char m = format[i];
            // Repeats combine: "hh" is Char and "ll" LongLong; a third 'h' turns Char back into
            // Short.
            if (m == 'h') spec.length = spec.length == Length::Short ? Length::Char : Length::Short;
            else if (m == 'l') spec.length = spec.length == Length::Long ? Length::LongLong : Length::Long;
            else if (m == 'q' || m == 'j' || m == 'L') spec.length = Length::LongLong;
            else if (m == 'z' || m == 't') spec.length = Length::Size;
            else break;
            ++i;
        }
        // A spec that runs off the end of the format is copied out as written.
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        const char conversion = format[i++];
        bool present = true;
        // Sets `nextArg` past the argument read, so after "%2$@" a plain "%@" takes the third
        // argument.
        auto takeArg = [&]() -> const FormatArg& {
            const FormatArg& arg = argAt(argIndex, present);
            nextArg = argIndex + 1;
            return arg;
        };

        switch (conversion) {
        case '@':
        case 's': {
            const FormatArg& arg = takeArg();
            // A missing argument prints as empty text, still padded to the width.
            out += padded(present ? arg.asText() : std::string(), spec);
            break;
        }
        case 'd':
        case 'i': {
            const FormatArg& arg = takeArg();
            // signedAt has already applied the requested width, so every value prints as long long
            // and the format's own modifiers never reach snprintf: "%hhd" of 300 prints 44.
            out += cFormat(numericSpec(spec, "ll", 'd'), (long long)signedAt(arg, spec.length));
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            const FormatArg& arg = takeArg();
            out += cFormat(numericSpec(spec, "ll", conversion), (unsigned long long)unsignedAt(arg, spec.length));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const FormatArg& arg = takeArg();
            // Reals always pass as double, so no length modifier goes into the spec.
            out += cFormat(numericSpec(spec, "", conversion), arg.asReal());
            break;
        }
        case 'c':
        case 'C': {
            const FormatArg& arg = takeArg();
            std::string ch;
            if (present) {
                // A text argument gives the first byte of its text. Codes 0 to 127 and -128 to -1
                // give one raw byte; other codes are UTF-8 encoded, so 0xE9 gives the two bytes of
                // "é". Precision is dropped so it cannot cut the character.
                const int64_t code = arg.kind() == FormatArg::Kind::Text ? 0 : arg.asSigned();
                if (arg.kind() == FormatArg::Kind::Text) ch = arg.asText().substr(0, 1);
                else if (code >= 0 && code < 0x80) ch = std::string(1, char(code));
                else if (code < 0 && code >= -128) ch = std::string(1, char(code));
                else appendUTF8(ch, UChar32(code));
            }
            Spec textSpec = spec;
            textSpec.precision = -1;
            out += padded(ch, textSpec);
            break;
        }
        case 'p': {
            const FormatArg& arg = takeArg();
            const uint64_t p = arg.asUnsigned();
            Spec textSpec = spec;
            textSpec.precision = -1;
            // Printed as "0x" and lowercase hex of the address, then padded as text; precision and
            // the zero flag have no effect.
            out += padded(cFormat("0x%llx", (unsigned long long)p), textSpec);
            break;
        }
        // The argument is still consumed so later sequential conversions stay aligned.
        case 'n':
            // Writing through an argument is never honoured.
            takeArg();
            break;
        // An unknown conversion such as "%k" consumes no argument.
        default:
            // Not a conversion: kept as written.
            out.append(format.substr(start, i - start));
            break;
        }
    }
    return out;
}

std::string trimWhitespaceAndNewlines(std::string_view s) { return trimmed(s, isWhitespaceOrNewline); }
std::string trimWhitespace(std::string_view s) { return trimmed(s, isWhitespace); }

std::vector<std::string> componentsSeparatedByString(std::string_view s, std::string_view separator)
{
    std::vector<std::string> parts;
    // An empty separator gives the whole string as one part. Separators at the ends give empty
    // parts: ",a," splits into "", "a" and "", and an empty input gives one empty part.
    if (separator.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    size_t from = 0;
    while (true) {
        const size_t at = s.find(separator, from);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(from));
            return parts;
        }
        parts.emplace_back(s.substr(from, at - from));
        from = at + separator.size();
    }
}

std::string componentsJoinedByString(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string replaceOccurrences(std::string_view s, std::string_view target, std::string_view replacement)
{
    // An empty target returns the input unchanged. The search resumes in the source after each
    // match, so replacement text is never scanned again and matches never overlap: "aaa" with "aa"
    // → "b" gives "ba".
    if (target.empty()) return std::string(s);
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t at = s.find(target, from);
        if (at == std::string_view::npos) break;
        out.append(s.substr(from, at - from));
        out.append(replacement);
        from = at + target.size();
    }
    out.append(s.substr(from));
    return out;
}

bool contains(std::string_view s, std::string_view part)
{
    // An empty part is never contained.
    return !part.empty() && s.find(part) != std::string_view::npos;
}

int64_t longLongValue(std::string_view s)
{
    size_t i = skipLeadingSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Accumulated as a negative number so that the most negative value is reachable; saturates.
    int64_t value = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    bool saturated = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const int digit = s[i] - '0';
        if (saturated) continue;
        // Tests before multiplying: value * 10 - digit stays in range exactly when value >=
        // (lowest + digit) / 10. At value -922337203685477580, digit 8 reaches the minimum and
        // digit 9 saturates. Digits after saturation are still consumed.
        if (value < (lowest + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? lowest : std::numeric_limits<int64_t>::max();
    if (negative) return value;
    // A positive "9223372036854775808" accumulates to exactly the minimum, which has no positive
    // counterpart, so it clamps to the maximum; a text with no digits gives 0.
    return value == lowest ? std::numeric_limits<int64_t>::max() : -value;
}

int32_t intValue(std::string_view s)
{
    const int64_t v = longLongValue(s);
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int64_t integerValue(std::string_view s) { return longLongValue(s); }

double doubleValue(std::string_view s)
{
    // Only a decimal form is taken: optional sign, digits, optional fraction, needing at least one
    // digit overall, so "." or "-" gives 0. An exponent counts only with a digit after it, so "1e"
    // reads as 1.
    size_t i = skipLeadingSpace(s);
    const size_t begin = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    // Only the checked decimal span reaches strtod, so "inf", "nan" and hex forms are never read.
    const std::string number(s.substr(begin, i - begin));
    return strtod_l(number.c_str(), nullptr, cLocale());
}

float floatValue(std::string_view s) { return float(doubleValue(s)); }

bool boolValue(std::string_view s)
{
    // Leading zeros are skipped, so "007" is true and "0", "" or "0.5" are false; otherwise the
    // first significant character decides: Y, y, T, t or a nonzero digit, so "yes", "true" and
    // "-5" are true.
    size_t i = skipLeadingSpace(s);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string uppercaseString(std::string_view s)
{
    std::string out;
    // Maps with the root locale, so no language-specific casing rules apply.
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size()))).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string lowercaseString(std::string_view s)
{
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size()))).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// The first character of every word in title case, the rest in lower case; words are separated by
// white space and line ends.
std::string capitalizedString(std::string_view s)
{
    // Splits the text into alternating runs of white space and of other characters: `probe`
    // classifies a run's first code point and `end` extends while the class holds. Space runs are
    // copied; each word is title-cased as a whole, so only its first character changes: "hELLO
    // wORLD" becomes "Hello World" and "3rd" stays "3rd".
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t end = i;
        size_t probe = i;
        const bool space = isWhitespaceOrNewline(nextCodePoint(s, probe));
        while (end < s.size()) {
            size_t next = end;
            if (isWhitespaceOrNewline(nextCodePoint(s, next)) != space) break;
            end = next;
        }
        const std::string_view run = s.substr(i, end - i);
        if (space) {
            out.append(run);
        } else {
            icu::UnicodeString word = icu::UnicodeString::fromUTF8(icu::StringPiece(run.data(), int32_t(run.size())));
            word.toTitle(nullptr, icu::Locale::getRoot(), U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT);
            word.toUTF8String(out);
        }
        i = end;
    }
    return out;
}

size_t length(std::string_view s)
{
    size_t count = 0;
    size_t i = 0;
    while (i < s.size()) count += nextCodePoint(s, i) > 0xFFFF ? 2 : 1;
    return count;
}

std::u16string toUTF16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const UChar32 c = nextCodePoint(s, i);
        // Code points above U+FFFF become a surrogate pair; malformed bytes arrive here as U+FFFD.
        if (c > 0xFFFF) {
            out += char16_t(U16_LEAD(c));
            out += char16_t(U16_TRAIL(c));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string fromUTF16(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        UChar32 c = s[i];
        // Only a lead unit followed by a trail unit combines.
        if (U16_IS_LEAD(c) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, s[i + 1]);
            ++i;
        }
        appendUTF8(out, c);   // a lone surrogate becomes U+FFFD
    }
    return out;
}

std::string substringWithRange(std::string_view s, size_t location, size_t length)
{
    // Range is in UTF-16 units; `location` is checked first, so `units.size() - location` cannot
    // wrap. A cut through a surrogate pair leaves a lone half that fromUTF16 turns into U+FFFD.
    const std::u16string units = toUTF16(s);
    if (location > units.size() || length > units.size() - location)
        NSException::raise(NSRangeException, format("Range {%lu, %lu} out of bounds; string length %lu", location, length, units.size()));
    return fromUTF16(std::u16string_view(units).substr(location, length));
}

std::string substringToIndex(std::string_view s, size_t index) { return substringWithRange(s, 0, index); }

std::string substringFromIndex(std::string_view s, size_t index)
{
    // An index equal to the length gives an empty string.
    const size_t total = length(s);
    if (index > total)
        NSException::raise(NSRangeException, format("Index %lu out of bounds; string length %lu", index, total));
    return substringWithRange(s, index, total - index);
}

std::string percentEncode(std::string_view s)
{
    // Keeps only ASCII letters, digits and "-._~"; every other byte, including each byte of a
    // multi-byte character, becomes '%' and two uppercase hex digits, so a space becomes "%20".
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view s)
{
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Decodes only '%' followed by two hex digits; any other '%' is kept as written. Decoded
        // bytes are not checked as UTF-8.
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::optional<std::string> applyingTransform(std::string_view s, std::string_view transform)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString id = icu::UnicodeString::fromUTF8(icu::StringPiece(transform.data(), int32_t(transform.size())));
    // `transform` is an ICU transliterator ID; an unknown ID makes creation fail and the result is
    // empty. The unique_ptr deletes the instance on every path.
    std::unique_ptr<icu::Transliterator> transliterator(icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !transliterator) return std::nullopt;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
    transliterator->transliterate(text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace NSString
