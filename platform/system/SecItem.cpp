#include "platform/system/SecItem.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kFolderPermissions = 0700;
constexpr unsigned kFilePermissions = 0600;

std::mutex& keychainMutex()
{
    static std::mutex mutex;
    return mutex;
}

fs::path keychainFolder() { return Environment::dataFolder() / "Keychains"; }
fs::path keychainFile() { return keychainFolder() / "keychain.plist"; }

// The attributes that take part in matching; the query's own keys (limit, return) do not.
bool isMatchAttribute(const std::string& key)
{
    return key == kSecClass || key == kSecAttrService || key == kSecAttrAccount || key == kSecAttrGeneric ||
           key == kSecAttrAccessible;
}

bool isItemAttribute(const std::string& key) { return isMatchAttribute(key) || key == kSecValueData; }

Value::Array readItems()
{
    auto contents = PropertyList::fromFile(keychainFile());
    if (!contents || !contents->asArray()) return {};
    Value::Array items;
    for (const Value& item : *contents->asArray()) {
        if (item.asDictionary()) items.push_back(item);
    }
    return items;
}

bool writeItems(const Value::Array& items)
{
    std::error_code ec;
    fs::create_directories(keychainFolder(), ec);
    if (::chmod(keychainFolder().c_str(), kFolderPermissions) != 0) return false;
    auto bytes = PropertyList::toBinary(Value(items));
    return bytes && writeFileAtomically(keychainFile(), bytes->data(), bytes->size(), nullptr, kFilePermissions);
}

bool matches(const Value& item, const Value::Dictionary& query)
{
    for (const auto& [key, value] : query) {
        if (!isMatchAttribute(key)) continue;
        const Value* own = item.get(key);
        if (!own || !(*own == value)) return false;
    }
    return true;
}

bool sameIdentity(const Value& a, const Value& b)
{
    for (const char* key : {kSecClass, kSecAttrService, kSecAttrAccount}) {
        const Value* x = a.get(key);
        const Value* y = b.get(key);
        if ((x == nullptr) != (y == nullptr) || (x && !(*x == *y))) return false;
    }
    return true;
}

// Whether the entry is the text `text` (compared without making a Value of it).
bool entryIs(const Value::Dictionary& dictionary, const char* key, std::string_view text)
{
    auto it = dictionary.find(key);
    return it != dictionary.end() && it->second.asString() && *it->second.asString() == text;
}

bool isGenericPasswordQuery(const Value::Dictionary& query) { return entryIs(query, kSecClass, kSecClassGenericPassword); }

}  // namespace

OSStatus SecItemAdd(const Value::Dictionary& attributes, Value*)
{
    if (!isGenericPasswordQuery(attributes)) return errSecParam;
    Value item = Value::dictionary();
    for (const auto& [key, value] : attributes) {
        if (isItemAttribute(key)) item.set(key, value);
    }
    std::lock_guard lock(keychainMutex());
    Value::Array items = readItems();
    for (const Value& existing : items) {
        if (sameIdentity(existing, item)) return errSecDuplicateItem;
    }
    items.push_back(std::move(item));
    return writeItems(items) ? errSecSuccess : errSecIO;
}

OSStatus SecItemCopyMatching(const Value::Dictionary& query, Value* result)
{
    if (!isGenericPasswordQuery(query)) return errSecParam;
    const bool all = entryIs(query, kSecMatchLimit, kSecMatchLimitAll);
    auto returnData = query.find(kSecReturnData);
    const bool wantsData = returnData != query.end() && returnData->second.boolValue();

    std::lock_guard lock(keychainMutex());
    Value::Array found;
    for (const Value& item : readItems()) {
        if (!matches(item, query)) continue;
        const Value* data = item.get(kSecValueData);
        found.push_back(data ? *data : Value(Value::Data{}));
        if (!all) break;
    }
    if (found.empty()) return errSecItemNotFound;
    if (wantsData && result) *result = all ? Value(std::move(found)) : std::move(found.front());
    return errSecSuccess;
}

OSStatus SecItemUpdate(const Value::Dictionary& query, const Value::Dictionary& attributesToUpdate)
{
    if (!isGenericPasswordQuery(query)) return errSecParam;
    std::lock_guard lock(keychainMutex());
    Value::Array items = readItems();
    bool any = false;
    for (Value& item : items) {
        if (!matches(item, query)) continue;
        any = true;
        for (const auto& [key, value] : attributesToUpdate) {
            if (isItemAttribute(key)) item.set(key, value);
        }
    }
    if (!any) return errSecItemNotFound;
    return writeItems(items) ? errSecSuccess : errSecIO;
}

OSStatus SecItemDelete(const Value::Dictionary& query)
{
    if (!isGenericPasswordQuery(query)) return errSecParam;
    std::lock_guard lock(keychainMutex());
    Value::Array items = readItems();
    Value::Array kept;
    for (Value& item : items) {
        if (!matches(item, query)) kept.push_back(std::move(item));
    }
    if (kept.size() == items.size()) return errSecItemNotFound;
    return writeItems(kept) ? errSecSuccess : errSecIO;
}
