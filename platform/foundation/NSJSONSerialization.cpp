#include "platform/foundation/NSJSONSerialization.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/NSString.h"

namespace {

constexpr int64_t kPropertyListReadCorruptError = 3840;

// Builds the Value straight from the parser's events, so a large reply is not held twice.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return put(Value()); }
    bool boolean(bool value) override { return put(Value(value)); }
    bool number_integer(number_integer_t value) override { return put(Value(static_cast<long long>(value))); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value > uint64_t(INT64_MAX)) return put(Value(double(value)));
        return put(Value(static_cast<long long>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return put(Value(double(value))); }
    bool string(string_t& value) override { return put(Value(std::move(value))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override
    {
        stack_.push_back(Frame{Value::dictionary(), {}});
        return true;
    }
    bool key(string_t& value) override
    {
        stack_.back().key = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        stack_.push_back(Frame{Value::array(), {}});
        return true;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override
    {
        message_ = NSString::format("JSON text did not parse at byte %zu (%@)", position, std::string(e.what()));
        return false;
    }

    std::optional<Value> result() { return done_ ? std::optional<Value>(std::move(root_)) : std::nullopt; }
    const std::string& message() const { return message_; }

private:
    struct Frame {
        Value value;
        std::string key;
    };

    bool put(Value value)
    {
        if (stack_.empty()) {
            root_ = std::move(value);
            done_ = true;
            return true;
        }
        Frame& top = stack_.back();
        if (top.value.isArray()) top.value.asArray()->push_back(std::move(value));
        else (*top.value.asDictionary())[top.key] = std::move(value);
        return true;
    }
    bool close()
    {
        Value value = std::move(stack_.back().value);
        stack_.pop_back();
        return put(std::move(value));
    }

    std::vector<Frame> stack_;
    Value root_;
    bool done_ = false;
    std::string message_ = "JSON text did not parse";
};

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

std::optional<Value> JSONObjectWithData(std::string_view text, NSError* error)
{
    ValueBuilder builder;
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
    std::optional<Value> result = parsed ? builder.result() : std::nullopt;
    if (!result) {
        setError(error, NSError::errorWithDomain(NSCocoaErrorDomain, kPropertyListReadCorruptError,
                                                 {{NSLocalizedDescriptionKey, Value(builder.message())}}));
    }
    return result;
}

std::optional<Value> JSONObjectWithData(const Value::Data& data, NSError* error)
{
    return JSONObjectWithData(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error);
}

std::optional<std::string> dataWithJSONObject(const Value& value, NSError* error)
{
    auto json = toJSON(value);
    if (!json) {
        setError(error, NSError::errorWithDomain(NSCocoaErrorDomain, kPropertyListReadCorruptError,
                                                 {{NSLocalizedDescriptionKey, Value("Invalid type in JSON write")}}));
        return std::nullopt;
    }
    return json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace NSJSONSerialization
