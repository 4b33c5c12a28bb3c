#pragma once
// PulseKeychainWrapper: the analytics agent's keychain items, generic passwords found by (service,
// account): the service is the main bundle's identifier followed directly by the wrapper's identifier,
// the account (and the generic attribute) the key's UTF-8 bytes. Values that must outlive a reinstall:
// the opt-out choice, the install's first timestamp and the API key it belongs to.
//
// Wrappers are made per use and hold no shared state; the keychain serialises its own calls. Errors
// never raise: reads answer empty, writes false.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// The agent's one keychain identifier and its keys.
inline constexpr const char* PulseKeychainIdentifier = "org.pulseagent.keychain";
inline constexpr const char* PulseUserOptOutKey = "PulseUserOptOut";
inline constexpr const char* PulseSessionTimestampKey = "PulseSessionTimestampKey";
inline constexpr const char* PulseAPIKeyKey = "PulseAPIKey";
inline constexpr const char* PulseRetiredDataKey = "PulseDataKey";

class PulseKeychainWrapper {
public:
    // Null for an empty identifier.
    static std::shared_ptr<PulseKeychainWrapper> keychainWrapperWithIdentifier(std::string_view identifier);

    // Use keychainWrapperWithIdentifier; `service` is the full service name.
    explicit PulseKeychainWrapper(std::string service) : identifier_(std::move(service)) {}

    // The service name.
    const std::string& identifier() const { return identifier_; }

    // The query for the key's item (class and service; with a key, also account and generic attribute).
    Value::Dictionary setupSearchForKey(std::string_view key) const;

    // The item's value bytes; empty when absent or unreadable.
    std::optional<Value::Data> dataForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Adds the item, or replaces its value when it exists. False for an empty key or on a keychain error.
    [[nodiscard]] bool setData(const Value::Data& data, std::string_view key);
    [[nodiscard]] bool updateValueData(const Value::Data& data, std::string_view key);
    [[nodiscard]] bool setString(std::string_view text, std::string_view key);
    // Keeps the keyed archive of a property-list value (a number, date, text...); false for a null value.
    [[nodiscard]] bool setObject(const Value& object, std::string_view key);
    // The value archived under the key; empty when absent. A value that cannot be decoded also answers
    // empty (logged at level 2) rather than raising into the caller.
    std::optional<Value> objectForKey(std::string_view key) const;
    // Deletes every item of the key.
    void removeObjectForKey(std::string_view key);

private:
    std::string identifier_;
};
