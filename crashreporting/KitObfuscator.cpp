/*
 * Turns a kit's configuration dictionary into bytes and back by serializing it to a binary
 * property list and passing the bytes through the one mixing helper, which undoes itself on the
 * way back.
 */
#include "crashreporting/KitObfuscator.h"

#include "platform/foundation/NSException.h"
#include "platform/foundation/PropertyList.h"

namespace {

constexpr const char* kInvalidObfuscatedData = "InvalidObfuscatedData";

// XOR with a key that runs along the bytes: its own inverse.
Value::Data mixed(const Value::Data& bytes)
{
    Value::Data out(bytes.size());
    uint8_t key = 0x5b;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[i] = static_cast<uint8_t>(bytes[i] ^ key);
        key = static_cast<uint8_t>(key * 33u + 0x2d);
    }
    return out;
}

}  // namespace

Value::Data KitObfuscator::obfuscatedDataFromDictionary(const Value::Dictionary& dictionary)
{
    // If serialization fails the result is empty data, which the decoding side rejects.
    return mixed(PropertyList::toBinary(Value(dictionary)).value_or(Value::Data{}));
}

Value::Dictionary KitObfuscator::dictionaryWithObfuscatedData(const Value::Data& data)
{
    if (data.empty()) NSException::raise(kInvalidObfuscatedData, "Attempting to deobfuscate nil or empty data.");
    const Value::Data plain = mixed(data);
    const std::optional<Value> value = PropertyList::fromData(std::span<const uint8_t>(plain.data(), plain.size()));
    // Mixed bytes that do not parse, or that parse to something other than a dictionary, raise.
    if (!value || !value->isDictionary()) NSException::raise(kInvalidObfuscatedData, "Improperly obfuscated data.");
    return *value->asDictionary();
}
