/*
 * Converts between JSON text and the dynamic Value tree through nlohmann-json. Reading first scans
 * the raw bytes with nestingDepth so that over-deep input is refused before any tree is built. It
 * then parses without exceptions, checks the top-level kind against the options, and converts
 * recursively with toValue. Writing converts with toJSON, which fails as a whole if any nested
 * value is a date or data, and then dumps compact text.
 */
#include "platform/foundation/NSJSONSerialization.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <string_view>

#include "platform/foundation/NSFileManager.h"

namespace {

// The deepest nesting of arrays and objects, counted outside strings. Malformed text may count wrong;
// the parser refuses it anyway. Checked before parsing so that neither the conversion below nor the
// destruction of the result recurses without bound.
size_t nestingDepth(std::span<const uint8_t> data)
{
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    // Brackets inside strings are skipped by tracking quotes and backslash escapes: ["[[", 1]
    // reaches depth 1, not 3.
    for (uint8_t c : data) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

Value toValue(const nlohmann::json& json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::object: {
        Value::Dictionary dictionary;
        // Recursion depth here is bounded by kMaximumNestingDepth, because the caller checks the
        // depth before parsing.
        for (const auto& [key, item] : json.items()) dictionary[key] = toValue(item);
        return Value(std::move(dictionary));
    }
    case nlohmann::json::value_t::array: {
        Value::Array array;
        array.reserve(json.size());
        for (const auto& item : json) array.push_back(toValue(item));
        return Value(std::move(array));
    }
    case nlohmann::json::value_t::string: return Value(json.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean: return Value(json.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(static_cast<long long>(json.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
        const uint64_t n = json.get<uint64_t>();
        // Unsigned numbers up to INT64_MAX become integers. Larger ones, such as
        // 18446744073709551615, become reals and lose precision.
        if (n <= uint64_t(std::numeric_limits<int64_t>::max())) return Value(static_cast<long long>(n));
        return Value(static_cast<double>(n));
    }
    case nlohmann::json::value_t::number_float: return Value(json.get<double>());
    // Null, and any other kind, maps to the null Value.
    default: return Value();
    }
}

// The nlohmann form of a value; empty for dates and data, which JSON cannot hold.
std::optional<nlohmann::json> toJSON(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return nlohmann::json(nullptr);
    case Value::Type::Boolean: return nlohmann::json(value.boolValue());
    case Value::Type::Integer: return nlohmann::json(value.longLongValue());
    case Value::Type::Real: return nlohmann::json(value.doubleValue());
    case Value::Type::String: return nlohmann::json(*value.asString());
    case Value::Type::Array: {
        nlohmann::json array = nlohmann::json::array();
        for (const Value& item : *value.asArray()) {
            auto json = toJSON(item);
            // One unconvertible element anywhere fails the whole conversion, so no partial JSON is
            // written.
            if (!json) return std::nullopt;
            array.push_back(std::move(*json));
        }
        return array;
    }
    case Value::Type::Dictionary: {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, item] : *value.asDictionary()) {
            auto json = toJSON(item);
            if (!json) return std::nullopt;
            object[key] = std::move(*json);
        }
        return object;
    }
    case Value::Type::Data:
    case Value::Type::Date: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

namespace NSJSONSerialization {

std::optional<Value> JSONObjectWithData(std::span<const uint8_t> data, uint64_t options, NSError* error)
{
    // Every refusal uses the same domain and code and differs only in the description.
    auto refuse = [&](const char* why) -> std::optional<Value> {
        setError(error, NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                                                 {{NSLocalizedDescriptionKey, Value(why)}}));
        return std::nullopt;
    };
    // Input such as 600 nested '[' is refused here, before the parser builds a tree of that depth.
    if (nestingDepth(data) > kMaximumNestingDepth) return refuse("The data is nested too deeply to be read as JSON.");
    // With exceptions turned off, bad input yields a discarded value instead of throwing.
    nlohmann::json json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded()) return refuse("The data couldn't be read because it isn't in the correct format.");
    // Without AllowFragments, a top level such as "42" or "null" is refused even though it parsed.
    if (!(options & NSJSONReadingAllowFragments) && !json.is_object() && !json.is_array())
        return refuse("JSON text did not start with array or object and option to allow fragments not set.");
    return toValue(json);
}

}  // namespace NSJSONSerialization

std::optional<std::string> NSJSONSerialization::dataWithJSONObject(const Value& value, NSError* error)
{
    auto json = toJSON(value);
    if (!json) {
        setError(error, NSError::errorWithDomain(NSCocoaErrorDomain, 3840, {{NSLocalizedDescriptionKey, Value("Invalid type in JSON write")}}));
        return std::nullopt;
    }
    // An indent of -1 gives compact output on one line. The replace handler writes invalid UTF-8
    // in texts as U+FFFD instead of throwing. Object keys come out sorted because nlohmann objects
    // are ordered maps.
    return json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
