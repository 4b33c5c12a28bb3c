#pragma once
// NSUnarchiver: reads back the sequential archives that NSArchiver writes (the format is described
// there). The root object is made through the class registry (NSCoding.h) by its class name.
//
// Failures: a malformed archive, an unknown class, a value of the wrong kind, reading past the last
// value, or a class that calls failWithError or raises while decoding end the decoding. The static entry
// points catch it and answer nullptr with an NSError (NSCocoaErrorDomain, NSCoderReadCorruptError unless
// the class gave its own error).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Value.h"

class NSUnarchiver : public NSCoder {
public:
    // The root object; nullptr for a nil root, and nullptr with *error when it cannot be decoded.
    static std::shared_ptr<NSCoding> unarchiveObjectWithData(std::span<const uint8_t> data, NSError* error = nullptr);
    static std::shared_ptr<NSCoding> unarchiveObjectWithPropertyList(const Value& archive, NSError* error = nullptr);
    // As above; a root of another class than T is a failure too.
    template <class T>
    static std::shared_ptr<T> unarchivedObjectOfClassFromPropertyList(const Value& archive, NSError* error = nullptr)
    {
        std::shared_ptr<NSCoding> object = unarchiveObjectWithPropertyList(archive, error);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed)
            setError(error, NSError::errorWithDomain(NSCocoaErrorDomain, NSCoderReadCorruptError,
                                                     {{NSLocalizedDescriptionKey, Value("root object of unexpected class")}}));
        return typed;
    }

    void decodeValueOfObjCType(const char* type, void* address, size_t size) override;
    std::optional<Value::Data> decodeDataObject() override;
    bool hasMoreSequentialValues() override;

private:
    explicit NSUnarchiver(const Value::Array& archive) : archive_(archive) {}

    std::shared_ptr<NSCoding> decodeRootObject();
    const Value& nextValue();

    const Value::Array& archive_;
    size_t next_ = 2;   // after the archiver's name and the class name
};
