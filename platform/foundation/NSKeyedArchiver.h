#pragma once
// NSKeyedArchiver: writes a graph of archivable objects (NSCoding.h) as a keyed archive, a property list.
//
// The archive is the dictionary
//   "$archiver": "NSKeyedArchiver", "$version": 100000,
//   "$top":      the top-level entries (the root object under "root"),
//   "$objects":  the objects, index 0 being "$null" (nil); each object a dictionary of its entries
//                plus "$class" (the class name it was archived as).
// An entry is a plain property-list value (boolean, integer, real, text, data) or a reference to an
// object, the dictionary {"CF$UID": index} (which the binary property-list form stores as a UID). Arrays
// of objects are objects of class "NSArray" with their references under "NS.objects"; property-list
// values given to encodePropertyList are objects of class "NSPropertyList" holding "NS.value".
// Sequential values of an object are its entries "$0", "$1", ...; a key of the caller's that begins with
// "$" is written with one more "$" in front, so it cannot meet these.
//
// Archives are meant to be read back by this program's NSKeyedUnarchiver.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Value.h"

inline constexpr const char* NSKeyedArchiveRootObjectKey = "root";

class NSKeyedArchiver : public NSCoder {
public:
    NSKeyedArchiver() = default;

    // The archive of an object graph, its root under NSKeyedArchiveRootObjectKey, as a property list or
    // as its binary property-list bytes (empty, with *error, when a property-list value given to
    // encodePropertyList has no property-list form, such as a null).
    static Value archivedPropertyListWithRootObject(const std::shared_ptr<NSCoding>& rootObject);
    static std::optional<Value::Data> archivedDataWithRootObject(const std::shared_ptr<NSCoding>& rootObject,
                                                                 NSError* error = nullptr);

    bool allowsKeyedCoding() const override { return true; }

    // Class substitution: objects whose classForCoder() is `className` are archived under `codedName`.
    void setClassName(const std::string& codedName, const std::string& className);
    std::optional<std::string> classNameForClass(const std::string& className) const;

    // Completes the archive; later encoding raises NSInvalidArchiveOperationException.
    void finishEncoding();
    // The archive; finishes encoding first if that has not been done.
    const Value& encodedPropertyList();
    std::optional<Value::Data> encodedData(NSError* error = nullptr);

    void encodeObject(const std::shared_ptr<NSCoding>& object, const std::string& key) override;
    void encodeConditionalObject(const std::shared_ptr<NSCoding>& object, const std::string& key) override;
    void encodeArrayOfObjects(const std::vector<std::shared_ptr<NSCoding>>& objects, const std::string& key) override;
    using NSCoder::encodeArrayOfObjects;
    void encodeBool(bool value, const std::string& key) override;
    void encodeInt(int32_t value, const std::string& key) override;
    void encodeInt32(int32_t value, const std::string& key) override;
    void encodeInt64(int64_t value, const std::string& key) override;
    void encodeInteger(int64_t value, const std::string& key) override;
    void encodeFloat(float value, const std::string& key) override;
    void encodeDouble(double value, const std::string& key) override;
    void encodeString(const std::string& value, const std::string& key) override;
    void encodeData(std::span<const uint8_t> bytes, const std::string& key) override;
    void encodePropertyList(const Value& value, const std::string& key) override;
    void encodeValueOfObjCType(const char* type, const void* address) override;

private:
    struct Slot {
        Value::Dictionary entries;
        bool encoded = false;   // false: only referred to conditionally so far
        int64_t nextSequential = 0;
    };

    void put(const std::string& key, Value value);
    int64_t referenceTo(const std::shared_ptr<NSCoding>& object);
    int64_t newSlot();
    void fill(int64_t uid, const std::shared_ptr<NSCoding>& object);
    void checkOpen() const;

    std::vector<Slot> objects_ = std::vector<Slot>(1);   // slot 0 is nil
    Slot top_;
    std::vector<int64_t> stack_;   // objects being encoded; empty: the top level
    std::map<const NSCoding*, int64_t> uids_;
    std::vector<std::shared_ptr<NSCoding>> retained_;   // keeps identities unique while archiving
    std::map<std::string, std::string> classNames_;
    bool finished_ = false;
    Value archive_;
};
