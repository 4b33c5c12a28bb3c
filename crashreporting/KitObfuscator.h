#pragma once
// KitObfuscator: the opaque form of a kit's configuration as the information property list carries it
// under "ObfuscatedKitInfo". The two operations are inverse. The bytes are a binary property list of the
// dictionary, each byte mixed with a running key; this only keeps the configuration from being read at a
// glance, it protects nothing.
//
// Any thread.

#include "platform/foundation/Value.h"

class KitObfuscator {
public:
    // The opaque data of `dictionary`.
    static Value::Data obfuscatedDataFromDictionary(const Value::Dictionary& dictionary);
    // The dictionary back. Raises "InvalidObfuscatedData" (NSException) for empty data ("Attempting to
    // deobfuscate nil or empty data.") and for data that does not decode to a dictionary ("Improperly
    // obfuscated data.").
    static Value::Dictionary dictionaryWithObfuscatedData(const Value::Data& data);
};
