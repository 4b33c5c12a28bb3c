#pragma once
// Value: the dynamic value of property-list and JSON shaped data (user defaults, bundle property lists,
// JSON replies, notification user info). A Value owns its contents: copying it copies deeply.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/NSDate.h"

class Value {
public:
    enum class Type { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    using Data = std::vector<uint8_t>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int v) : v_(int64_t(v)) {}
    Value(unsigned v) : v_(int64_t(v)) {}
    Value(long v) : v_(int64_t(v)) {}
    Value(unsigned long v) : v_(int64_t(v)) {}
    Value(long long v) : v_(int64_t(v)) {}
    Value(unsigned long long v) : v_(int64_t(v)) {}
    Value(double d) : v_(d) {}
    Value(float d) : v_(double(d)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Data d) : v_(std::move(d)) {}
    Value(NSDate d) : v_(d) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Dictionary d) : v_(std::move(d)) {}

    static Value array() { return Value(Array{}); }
    static Value dictionary() { return Value(Dictionary{}); }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Lenient readings, as the platform's boolValue / intValue / doubleValue read a number or a text:
    // numbers convert, texts are parsed (leading blanks, stop at the first non-digit), anything else is 0.
    bool boolValue() const;
    int32_t intValue() const;
    int64_t longLongValue() const;
    double doubleValue() const;
    // The text itself for a text, the description for a number; empty for anything else.
    std::string stringValue() const;

    // Strict access: the contents when the type matches, nullptr otherwise.
    const std::string* asString() const { return std::get_if<std::string>(&v_); }
    const Data* asData() const { return std::get_if<Data>(&v_); }
    const NSDate* asDate() const { return std::get_if<NSDate>(&v_); }
    const Array* asArray() const { return std::get_if<Array>(&v_); }
    Array* asArray() { return std::get_if<Array>(&v_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&v_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&v_); }
    std::optional<int64_t> asInteger() const;   // integers, and reals with no fraction
    std::optional<double> asNumber() const;     // any number, booleans as 0/1

    // Dictionary lookup: nullptr when this is not a dictionary or the key is absent.
    const Value* get(std::string_view key) const;
    Value* get(std::string_view key);
    // Dictionary write; turns a null value into a dictionary first.
    Value& operator[](const std::string& key);
    void set(const std::string& key, Value v) { (*this)[key] = std::move(v); }
    bool remove(std::string_view key);

    // Array access: count is 0 for anything that is not an array or dictionary.
    size_t count() const;
    const Value& at(size_t index) const;   // throws std::out_of_range
    void push_back(Value v);

    // The platform's description: plist-like text for containers, plain text for scalars.
    std::string description() const;

    friend bool operator==(const Value& a, const Value& b) = default;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Data, NSDate, Array, Dictionary> v_;
};
