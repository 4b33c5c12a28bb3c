#pragma once
// NSCoder: the abstract coder that archivable classes write to and read from. The keyed archiver
// (NSKeyedArchiver.h) implements the encoding half, the keyed unarchiver (NSKeyedUnarchiver.h) the
// decoding half; calling the other half raises NSInvalidArgumentException, as on the platform.
//
// Keyed entries are written under texts of the class's own making ("ChartLayer.paddingLeft"). Reading a
// key that is absent gives the type's default: false, 0, nullptr, an empty optional. Numbers read across
// their kinds (a boolean as 0/1, an integer as a double); a value that does not fit the type asked for,
// or an entry of another kind, fails the decoding (see failWithError).
//
// Sequential values (encodeValueOfObjCType / decodeValueOfObjCType) are written without keys, one after
// the other, and read back in the same order; they belong to the object being coded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

// Error codes of NSCocoaErrorDomain for archives.
inline constexpr int64_t NSCoderReadCorruptError = 4864;
inline constexpr int64_t NSCoderValueNotFoundError = 4865;

class NSCoder {
public:
    NSCoder() = default;
    NSCoder(const NSCoder&) = delete;
    NSCoder& operator=(const NSCoder&) = delete;
    virtual ~NSCoder() = default;

    virtual bool allowsKeyedCoding() const { return false; }

    // --- Encoding ---
    // A null object is written as nil. An object met again in the same archive is written once and
    // referred to, so shared objects and cycles survive the round trip.
    virtual void encodeObject(const std::shared_ptr<NSCoding>& object, const std::string& key);
    // Written only when something else in the archive encodes the object unconditionally; otherwise the
    // key reads back as nil. For back references (owner, host, delegate).
    virtual void encodeConditionalObject(const std::shared_ptr<NSCoding>& object, const std::string& key);
    virtual void encodeArrayOfObjects(const std::vector<std::shared_ptr<NSCoding>>& objects, const std::string& key);
    template <class T>
    void encodeArrayOfObjects(const std::vector<std::shared_ptr<T>>& objects, const std::string& key)
    {
        encodeArrayOfObjects(std::vector<std::shared_ptr<NSCoding>>(objects.begin(), objects.end()), key);
    }
    virtual void encodeBool(bool value, const std::string& key);
    virtual void encodeInt(int32_t value, const std::string& key);
    virtual void encodeInt32(int32_t value, const std::string& key);
    virtual void encodeInt64(int64_t value, const std::string& key);
    virtual void encodeInteger(int64_t value, const std::string& key);
    virtual void encodeFloat(float value, const std::string& key);
    virtual void encodeDouble(double value, const std::string& key);
    virtual void encodeString(const std::string& value, const std::string& key);
    virtual void encodeData(std::span<const uint8_t> bytes, const std::string& key);
    // A property-list value (text, number, date, data, arrays and dictionaries of them): identifiers and
    // other plain values that are not archivable objects.
    virtual void encodePropertyList(const Value& value, const std::string& key);

    // The next sequential value. `type` is the platform's type encoding of *address: "c" "C" "s" "S" "i"
    // "I" "l" "L" "q" "Q" (integers of 8 to 64 bits), "f" float, "d" double, "B" bool.
    virtual void encodeValueOfObjCType(const char* type, const void* address);
    // The next sequential value: a block of bytes (the platform's data object). Sequential coders only.
    virtual void encodeDataObject(std::span<const uint8_t> bytes);

    // --- Decoding ---
    virtual bool containsValueForKey(const std::string& key) const;
    // The object under the key; nullptr when absent, nil, or not an object (a number, a text).
    virtual std::shared_ptr<NSCoding> decodeObjectForKey(const std::string& key);
    // As decodeObjectForKey, but an object of another class than T fails the decoding.
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(const std::string& key)
    {
        std::shared_ptr<NSCoding> object = decodeObjectForKey(key);
        if (!object) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed) failForUnexpectedClass(*object, key);
        return typed;
    }
    // Empty when the key is absent (a nil array); elements keep their order, nil elements are nullptr.
    virtual std::optional<std::vector<std::shared_ptr<NSCoding>>> decodeArrayOfObjectsForKey(const std::string& key);
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeArrayOfObjectsOfClass(const std::string& key)
    {
        auto objects = decodeArrayOfObjectsForKey(key);
        if (!objects) return std::nullopt;
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects->size());
        for (const auto& object : *objects) {
            auto element = std::dynamic_pointer_cast<T>(object);
            if (object && !element) failForUnexpectedClass(*object, key);
            typed.push_back(std::move(element));
        }
        return typed;
    }
    virtual bool decodeBoolForKey(const std::string& key);
    virtual int32_t decodeIntForKey(const std::string& key);
    virtual int32_t decodeInt32ForKey(const std::string& key);
    virtual int64_t decodeInt64ForKey(const std::string& key);
    virtual int64_t decodeIntegerForKey(const std::string& key);
    virtual float decodeFloatForKey(const std::string& key);
    virtual double decodeDoubleForKey(const std::string& key);
    virtual std::optional<std::string> decodeStringForKey(const std::string& key);
    virtual std::optional<Value::Data> decodeDataForKey(const std::string& key);
    // A null Value when absent.
    virtual Value decodePropertyListForKey(const std::string& key);

    // Reads the next sequential value into *address, which holds `size` bytes and must match `type`.
    // Reading past the last value fails the decoding.
    virtual void decodeValueOfObjCType(const char* type, void* address, size_t size);
    // The next sequential value as a block of bytes; a value of another kind, or none, fails the
    // decoding. Sequential coders only.
    virtual std::optional<Value::Data> decodeDataObject();
    // Whether sequential values remain unread in the object being decoded, so that a class whose stored
    // count must account for every value can tell a count that is too small.
    virtual bool hasMoreSequentialValues();

    // Ends the decoding as failed: records the error and raises NSInvalidUnarchiveOperationException out
    // of the decoding class. The unarchiver's top-level calls catch it, answer nullptr and hand the error
    // to the caller. For archives whose data does not hold together (a count larger than its entries).
    [[noreturn]] void failWithError(const NSError& error);
    // The error recorded by failWithError, if any.
    const std::optional<NSError>& error() const { return error_; }

protected:
    // Sequential numbers as coders store them: the value at `address` of a one-letter type encoding as a
    // property-list number (raises NSInvalidArgumentException for an encoding not listed above).
    static Value sequentialValue(const char* type, const void* address);
    // Raises NSInvalidArgumentException unless `type` is a listed encoding of `size` bytes and `address`
    // is not null.
    static void checkSequentialType(const char* type, const void* address, size_t size);
    // Stores a number read back into *address (checked by checkSequentialType); false, leaving it, when
    // the value is not a number or does not fit the type.
    [[nodiscard]] static bool storeSequentialValue(const Value& value, const char* type, void* address);

    [[noreturn]] void failForUnexpectedClass(const NSCoding& object, const std::string& key);
    void recordError(const NSError& error) { error_ = error; }

private:
    std::optional<NSError> error_;
};
