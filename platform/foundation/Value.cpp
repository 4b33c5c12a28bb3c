/*
 * Implements Value's conversions, keyed and indexed access, and its text description. The lenient
 * readings mostly go through longLongValue, which saturates reals, while texts go to NSString's
 * parsers; the strict as... readings return only what the stored alternative holds. Keyed writes
 * and appends turn a null into an empty dictionary or array first, and throw on any other type.
 * description hands containers to a recursive writer that indents four spaces a level and quotes
 * nested texts, and hands scalars to per-type formatters for reals, dates and data.
 */
#include "platform/foundation/Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "platform/foundation/NSString.h"

namespace {

// Real to integer as the platform's number readings do, but saturating instead of undefined out of range.
int64_t saturatedRealToInt64(double d)
{
    // NaN reads as 0. The upper bound is 2^63, because the literal rounds to it as a double, so
    // 1e19 gives INT64_MAX and -1e19 gives INT64_MIN. Only values strictly inside the range
    // convert, by truncation toward zero: -2.7 gives -2.
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// Clamps to the 32-bit range: 3000000000 gives 2147483647, and -3000000000 gives -2147483648.
int32_t saturatedInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

std::string realDescription(double d)
{
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buffer[64];
    // to_chars without a format writes the shortest text that reads back as the same double, so
    // 0.1 prints as "0.1". NaN and the infinities are handled above.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

// A date the calendar cannot name (a stored file may hold any number of seconds) is described by its
// seconds since the reference date rather than turned into a time it is not.
std::string dateDescription(NSDate date)
{
    // Whole seconds since 1970, rounded down so a negative fraction names the earlier second.
    // Values outside the 64-bit range are rejected before the cast to time_t and the gmtime_r
    // call.
    const double unix = std::floor(date.timeIntervalSince1970());
    std::tm tm{};
    const bool named = unix >= -9223372036854775808.0 && unix < 9223372036854775808.0 && [&] {
        const std::time_t t = static_cast<std::time_t>(unix);
        return gmtime_r(&t, &tm) != nullptr;
    }();
    if (!named) return realDescription(date.timeIntervalSinceReferenceDate()) + " s after 2001-01-01 00:00:00 +0000";
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buffer;
}

// Texts in a container description are quoted when they hold anything but letters, digits and '_' / '.',
// as the platform's old-style property-list text does.
std::string quotedIfNeeded(const std::string& s)
{
    // An empty text is never plain, so it prints as "". Escaping covers quotes, backslashes,
    // newlines and tabs; other bytes pass through unchanged.
    bool plain = !s.empty();
    for (unsigned char c : s) {
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c == ':' || c == '-')) {
            plain = false;
            break;
        }
    }
    if (plain) return s;
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
    return out;
}

void describe(const Value& v, int indent, std::string& out)
{
    // Each level indents four spaces: entries sit one level deeper than their container, and the
    // closing bracket sits at the container's own indent. A top-level array ["a b", 1] prints "(",
    // then a line with 4 spaces and "a b" quoted plus a comma, then a line with 4 spaces and 1,
    // then ")".
    const std::string pad(size_t(indent) * 4, ' ');
    const std::string innerPad(size_t(indent + 1) * 4, ' ');
    if (const auto* array = v.asArray()) {
        out += "(\n";
        for (size_t i = 0; i < array->size(); ++i) {
            out += innerPad;
            describe((*array)[i], indent + 1, out);
            if (i + 1 < array->size()) out += ',';
            out += '\n';
        }
        out += pad + ")";
    } else if (const auto* dict = v.asDictionary()) {
        out += "{\n";
        // Entries come in the map's key order, and each one ends in ';', the last one included.
        for (const auto& [key, value] : *dict) {
            out += innerPad + quotedIfNeeded(key) + " = ";
            describe(value, indent + 1, out);
            out += ";\n";
        }
        out += pad + "}";
    } else if (v.isString()) {
        // Only a text at the top level stays unquoted, which matches what description gives for a
        // plain text.
        out += indent > 0 ? quotedIfNeeded(*v.asString()) : *v.asString();
    } else {
        out += v.description();
    }
}

}  // namespace

bool Value::boolValue() const
{
    // Null, data, date and containers all read as false.
    switch (type()) {
    case Type::Boolean: return std::get<bool>(v_);
    case Type::Integer: return std::get<int64_t>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0.0;
    case Type::String: return NSString::boolValue(std::get<std::string>(v_));
    default: return false;
    }
}

int32_t Value::intValue() const
{
    // Texts use NSString's own 32-bit reading. Every other type clamps the 64-bit reading, so the
    // real 1e10 gives 2147483647.
    if (const auto* s = asString()) return NSString::intValue(*s);
    return saturatedInt32(longLongValue());
}

int64_t Value::longLongValue() const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<int64_t>(v_);
    case Type::Real: return saturatedRealToInt64(std::get<double>(v_));
    case Type::String: return NSString::longLongValue(std::get<std::string>(v_));
    default: return 0;
    }
}

double Value::doubleValue() const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Integer: return double(std::get<int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    case Type::String: return NSString::doubleValue(std::get<std::string>(v_));
    default: return 0.0;
    }
}

std::string Value::stringValue() const
{
    switch (type()) {
    // Null, data, date and containers give an empty text, not their description.
    case Type::String: return std::get<std::string>(v_);
    case Type::Boolean:
    case Type::Integer:
    case Type::Real: return description();
    default: return {};
    }
}

std::optional<int64_t> Value::asInteger() const
{
    if (const auto* i = std::get_if<int64_t>(&v_)) return *i;
    if (const auto* d = std::get_if<double>(&v_)) {
        // Only finite reals with no fraction and a magnitude below 9.2e18, which stays inside the
        // int64 range, convert. 3.0 gives 3, while 3.5 and 1e19 give nothing. Booleans also give
        // nothing here, unlike asNumber.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18) return static_cast<int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> Value::asNumber() const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Integer: return double(std::get<int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    default: return std::nullopt;
    }
}

const Value* Value::get(std::string_view key) const
{
    const auto* dict = asDictionary();
    if (!dict) return nullptr;
    // The map's comparator takes only std::string, so the view is copied to a string for the
    // search.
    auto it = dict->find(std::string(key));
    return it == dict->end() ? nullptr : &it->second;
}

Value* Value::get(std::string_view key)
{
    auto* dict = asDictionary();
    if (!dict) return nullptr;
    auto it = dict->find(std::string(key));
    return it == dict->end() ? nullptr : &it->second;
}

Value& Value::operator[](const std::string& key)
{
    // A null turns into an empty dictionary. An absent key is inserted as null, and that entry is
    // returned for writing.
    if (isNull()) v_ = Dictionary{};
    auto* dict = asDictionary();
    if (!dict) throw std::logic_error("Value: keyed write into a value that is not a dictionary");
    return (*dict)[key];
}

bool Value::remove(std::string_view key)
{
    auto* dict = asDictionary();
    // Returns false both when this is not a dictionary and when the key is absent.
    return dict && dict->erase(std::string(key)) > 0;
}

size_t Value::count() const
{
    if (const auto* array = asArray()) return array->size();
    if (const auto* dict = asDictionary()) return dict->size();
    return 0;
}

const Value& Value::at(size_t index) const
{
    const auto* array = asArray();
    if (!array) throw std::out_of_range("Value: indexed read of a value that is not an array");
    // vector::at also throws std::out_of_range when the index is past the end.
    return array->at(index);
}

void Value::push_back(Value v)
{
    // As with operator[], a null becomes an empty array first; any other non-array throws.
    if (isNull()) v_ = Array{};
    auto* array = asArray();
    if (!array) throw std::logic_error("Value: append to a value that is not an array");
    array->push_back(std::move(v));
}

std::string Value::description() const
{
    switch (type()) {
    case Type::Null: return "<null>";
    // Booleans describe as 1 and 0, the same text stringValue gives them.
    case Type::Boolean: return std::get<bool>(v_) ? "1" : "0";
    case Type::Integer: return std::to_string(std::get<int64_t>(v_));
    case Type::Real: return realDescription(std::get<double>(v_));
    case Type::String: return std::get<std::string>(v_);
    case Type::Date: return dateDescription(std::get<NSDate>(v_));
    case Type::Data: {
        static const char hex[] = "0123456789abcdef";
        const auto& data = std::get<Data>(v_);
        std::string out = "<";
        for (size_t i = 0; i < data.size(); ++i) {
            // Lowercase hex with a space after every four bytes: the bytes 01 02 03 04 05 give
            // <01020304 05>.
            if (i > 0 && i % 4 == 0) out += ' ';
            out += hex[data[i] >> 4];
            out += hex[data[i] & 15];
        }
        out += '>';
        return out;
    }
    case Type::Array:
    case Type::Dictionary: {
        std::string out;
        describe(*this, 0, out);
        return out;
    }
    }
    // Every enumerator returns inside the switch; this line gives the function a value on any
    // other path.
    return {};
}
