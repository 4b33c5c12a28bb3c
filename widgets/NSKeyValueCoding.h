#pragma once
// NSKeyValueCoding: reading and writing an object's properties by name, as the platform's key-value
// coding does. Objects that let the property animations (PropertyAnimation.h) drive one of their
// properties derive from it and answer the key paths they have. Numbers travel as number Values.

#include <string>

#include "platform/foundation/NSException.h"
#include "platform/foundation/Value.h"

inline constexpr const char* NSUndefinedKeyException = "NSUnknownKeyException";

class NSKeyValueCoding {
public:
    virtual ~NSKeyValueCoding() = default;

    // The value under `keyPath`. The default answers no key: it raises NSUnknownKeyException.
    virtual Value valueForKeyPath(const std::string& keyPath) const { undefinedKey(keyPath); }
    // Stores `value` under `keyPath`, through the property's setter. The default raises
    // NSUnknownKeyException.
    virtual void setValue(const Value& value, const std::string& keyPath) { (void)value, undefinedKey(keyPath); }

protected:
    [[noreturn]] static void undefinedKey(const std::string& keyPath)
    {
        NSException::raise(NSUndefinedKeyException,
                           "this class is not key value coding-compliant for the key " + keyPath + ".");
    }
};
