#pragma once
// NSKeyedUnarchiver: reads back the keyed archives that NSKeyedArchiver writes (the format is described
// there). Objects are made through the class registry (NSCoding.h) by the class name each was archived
// under, or by the class that setClass substitutes for that name. An object referred to several times
// decodes once and is shared.
//
// Failures: a malformed archive, an unknown class, an entry of the wrong kind, or a class that calls
// failWithError ends the decoding with NSInvalidUnarchiveOperationException. The static entry points
// catch it and answer nullptr with an NSError (NSCocoaErrorDomain, NSCoderReadCorruptError unless the
// class gave its own error); nothing of a failed decoding is handed out.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/Value.h"

class NSKeyedUnarchiver : public NSCoder {
public:
    // Null, with *error filled, when the data or the property list is not a keyed archive.
    static std::unique_ptr<NSKeyedUnarchiver> forReadingFromData(std::span<const uint8_t> data, NSError* error = nullptr);
    static std::unique_ptr<NSKeyedUnarchiver> forReadingWithPropertyList(const Value& archive, NSError* error = nullptr);

    // The root object (NSKeyedArchiveRootObjectKey) of an archive; nullptr and *error when it cannot be
    // decoded.
    static std::shared_ptr<NSCoding> unarchiveObjectWithData(std::span<const uint8_t> data, NSError* error = nullptr);
    static std::shared_ptr<NSCoding> unarchiveObjectWithPropertyList(const Value& archive, NSError* error = nullptr);
    // As above; a root of another class than T is a failure too.
    template <class T>
    static std::shared_ptr<T> unarchivedObjectOfClass(std::span<const uint8_t> data, NSError* error = nullptr)
    {
        auto unarchiver = forReadingFromData(data, error);
        if (!unarchiver) return nullptr;
        return unarchiver->decodeTopLevelObjectOfClass<T>(NSKeyedArchiveRootObjectKey, error);
    }
    template <class T>
    static std::shared_ptr<T> unarchivedObjectOfClassFromPropertyList(const Value& archive, NSError* error = nullptr)
    {
        auto unarchiver = forReadingWithPropertyList(archive, error);
        if (!unarchiver) return nullptr;
        return unarchiver->decodeTopLevelObjectOfClass<T>(NSKeyedArchiveRootObjectKey, error);
    }

    // Decodes a top-level object, catching a failed decoding: nullptr and *error then.
    std::shared_ptr<NSCoding> decodeTopLevelObjectForKey(const std::string& key, NSError* error = nullptr);
    template <class T>
    std::shared_ptr<T> decodeTopLevelObjectOfClass(const std::string& key, NSError* error = nullptr)
    {
        std::shared_ptr<T> result;
        guarded([&] { result = decodeObjectOfClass<T>(key); }, error);
        return result;
    }

    bool allowsKeyedCoding() const override { return true; }

    // Class substitution: objects archived under `codedName` are made as the registered class `className`.
    void setClass(const std::string& className, const std::string& codedName);
    std::optional<std::string> classForClassName(const std::string& codedName) const;

    bool containsValueForKey(const std::string& key) const override;
    std::shared_ptr<NSCoding> decodeObjectForKey(const std::string& key) override;
    std::optional<std::vector<std::shared_ptr<NSCoding>>> decodeArrayOfObjectsForKey(const std::string& key) override;
    bool decodeBoolForKey(const std::string& key) override;
    int32_t decodeIntForKey(const std::string& key) override;
    int32_t decodeInt32ForKey(const std::string& key) override;
    int64_t decodeInt64ForKey(const std::string& key) override;
    int64_t decodeIntegerForKey(const std::string& key) override;
    float decodeFloatForKey(const std::string& key) override;
    double decodeDoubleForKey(const std::string& key) override;
    std::optional<std::string> decodeStringForKey(const std::string& key) override;
    std::optional<Value::Data> decodeDataForKey(const std::string& key) override;
    Value decodePropertyListForKey(const std::string& key) override;
    void decodeValueOfObjCType(const char* type, void* address, size_t size) override;
    bool hasMoreSequentialValues() override;

private:
    struct Decoded {
        enum class State { NotStarted, Decoding, Done } state = State::NotStarted;
        std::shared_ptr<NSCoding> object;
        int64_t nextSequential = 0;
    };

    explicit NSKeyedUnarchiver(const Value& archive);

    void guarded(const std::function<void()>& body, NSError* error);
    [[noreturn]] void fail(const std::string& reason);
    const Value::Dictionary& currentEntries() const;
    const Value* entry(const std::string& key) const;
    std::optional<int64_t> uidOf(const Value& value) const;
    const Value::Dictionary& objectEntries(int64_t uid);
    std::shared_ptr<NSCoding> objectWithUID(int64_t uid);
    int64_t integerEntry(const std::string& key, int64_t min, int64_t max, const char* what);
    int64_t& sequentialCounter();

    Value archive_;
    const Value::Dictionary* top_ = nullptr;
    const Value::Array* objects_ = nullptr;
    std::vector<Decoded> decoded_;
    int64_t topSequential_ = 0;
    std::vector<int64_t> stack_;   // objects being decoded; empty: the top level
    std::map<std::string, std::string> classes_;
};
