/*
 * Reads and writes generic-password keychain items that all share one service name. Every
 * operation builds its query with setupSearchForKey, so reads, adds, updates and deletes for a key
 * all target the same class, service, account and generic attribute. Strings are stored as their
 * raw bytes, and objects as a property-list archive made by PulseUtil. A write first tries to add
 * the item and falls back to an update when the keychain reports a duplicate.
 */
#include "analytics/PulseKeychainWrapper.h"

#include "analytics/PulseUtil.h"
#include "platform/foundation/NSBundle.h"
#include "platform/system/SecItem.h"

namespace {

// Copies the characters unchanged into a byte buffer, with no terminator and no encoding check.
Value::Data utf8Bytes(std::string_view text) { return Value::Data(text.begin(), text.end()); }

}  // namespace

std::shared_ptr<PulseKeychainWrapper> PulseKeychainWrapper::keychainWrapperWithIdentifier(std::string_view identifier)
{
    // Callers must check for null, because no wrapper is made for an empty identifier.
    if (identifier.empty()) return nullptr;
    std::string service = NSBundle::mainBundle()->bundleIdentifier();
    service.append(identifier);
    return std::make_shared<PulseKeychainWrapper>(std::move(service));
}

Value::Dictionary PulseKeychainWrapper::setupSearchForKey(std::string_view key) const
{
    Value::Dictionary query{{kSecClass, Value(kSecClassGenericPassword)}, {kSecAttrService, Value(identifier_)}};
    // With an empty key the query matches every item of the service; setData refuses an empty key,
    // but reads and removeObjectForKey still accept it.
    if (!key.empty()) {
        // Account and generic attribute both carry the key bytes, so lookups match only items
        // written through this same query.
        query[kSecAttrGeneric] = Value(utf8Bytes(key));
        query[kSecAttrAccount] = Value(utf8Bytes(key));
    }
    return query;
}

std::optional<Value::Data> PulseKeychainWrapper::dataForKey(std::string_view key) const
{
    Value::Dictionary query = setupSearchForKey(key);
    // Match limit one with return-data asks for a single item's value bytes.
    query[kSecMatchLimit] = Value(kSecMatchLimitOne);
    query[kSecReturnData] = Value(true);
    Value result;
    // A failing status and a result that is not data both answer empty, so "absent" and "keychain
    // error" look the same to callers.
    if (SecItemCopyMatching(query, &result) != errSecSuccess || !result.asData()) return std::nullopt;
    return *result.asData();
}

std::optional<std::string> PulseKeychainWrapper::stringForKey(std::string_view key) const
{
    auto data = dataForKey(key);
    if (!data) return std::nullopt;
    // The bytes come back unchanged; no UTF-8 validation is done.
    return std::string(data->begin(), data->end());
}

bool PulseKeychainWrapper::setData(const Value::Data& data, std::string_view key)
{
    if (key.empty()) return false;
    Value::Dictionary attributes = setupSearchForKey(key);
    attributes[kSecValueData] = Value(data);
    // Accessibility is set only when adding, so an update through updateValueData keeps the item's
    // existing accessibility.
    attributes[kSecAttrAccessible] = Value(kSecAttrAccessibleWhenUnlocked);
    const OSStatus status = SecItemAdd(attributes, nullptr);
    if (status == errSecSuccess) return true;
    // The item already exists: only its value is replaced.
    if (status == errSecDuplicateItem) return updateValueData(data, key);
    return false;
}

bool PulseKeychainWrapper::updateValueData(const Value::Data& data, std::string_view key)
{
    // Matches the item with the same key query that setData used and changes only kSecValueData.
    return SecItemUpdate(setupSearchForKey(key), {{kSecValueData, Value(data)}}) == errSecSuccess;
}

bool PulseKeychainWrapper::setString(std::string_view text, std::string_view key)
{
    return setData(utf8Bytes(text), key);
}

bool PulseKeychainWrapper::setObject(const Value& object, std::string_view key)
{
    // Null values are refused before archiving, and a failed archive also answers false.
    if (object.isNull() || key.empty()) return false;
    auto archive = PulseUtil::archivedDataWithPropertyList(object);
    return archive && setData(*archive, key);
}

std::optional<Value> PulseKeychainWrapper::objectForKey(std::string_view key) const
{
    auto data = dataForKey(key);
    if (!data) return std::nullopt;
    NSError error;
    auto object = PulseUtil::propertyListFromArchivedData(*data, &error);
    if (!object) {
        // The key and decode error are logged at level 2, and the caller only sees an empty
        // result.
        PulseUtil::log(2, "PulseKeychainWrapper: value for key [%@] cannot be decoded: %@", std::string(key), error);
        return std::nullopt;
    }
    return object;
}

// The delete status is discarded, so an absent item is silent; an empty key deletes every item of
// the service.
void PulseKeychainWrapper::removeObjectForKey(std::string_view key)
{
    (void)SecItemDelete(setupSearchForKey(key));
}
