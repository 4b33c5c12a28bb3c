#pragma once
// NSArchiver: the platform's sequential archiver, and NSUnarchiver (NSUnarchiver.h), which reads its
// archives back. An object writes its values one after another without keys (encodeValueOfObjCType,
// encodeDataObject) and reads them back in the same order. allowsKeyedCoding() is false: classes that
// code by key only raise on these coders, as they do on the platform.
//
// The archive is a property list: the array ["NSArchiver", class name of the root object, value ...],
// each value a number or a block of data; a nil root is the array ["NSArchiver"]. Only the root object
// is archived: one that encodes other objects cannot be archived sequentially here (the object
// operations raise, as on the base coder).

#include <memory>
#include <optional>
#include <span>

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Value.h"

class NSArchiver : public NSCoder {
public:
    NSArchiver() = default;

    // The archive of the object, as a property list or as its binary property-list bytes.
    static Value archivedPropertyListWithRootObject(const std::shared_ptr<NSCoding>& rootObject);
    static std::optional<Value::Data> archivedDataWithRootObject(const std::shared_ptr<NSCoding>& rootObject,
                                                                 NSError* error = nullptr);

    void encodeValueOfObjCType(const char* type, const void* address) override;
    void encodeDataObject(std::span<const uint8_t> bytes) override;

private:
    Value::Array archive_{Value("NSArchiver")};
};
