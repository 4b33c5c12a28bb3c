#include "platform/system/SecItem.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/WriteGathering.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kFolderPermissions = 0700;
constexpr unsigned kFilePermissions = 0600;

struct Keychain {
    std::mutex mutex;
    // The items as this process last changed them, while a gathered write of them waits for the end of
    // its step; empty otherwise.
    std::optional<Value::Array> unwritten;
};

Keychain& keychain()
{
    static Keychain* made = new Keychain;
    return *made;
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

// Under the keychain's lock.
Value::Array readItems()
{
    if (keychain().unwritten) return *keychain().unwritten;
    auto contents = PropertyList::fromFile(keychainFile());
    if (!contents || !contents->asArray()) return {};
    Value::Array items;
    for (const Value& item : *contents->asArray()) {
        if (item.asDictionary()) items.push_back(item);
    }
    return items;
}

bool writeFile(const Value::Array& items)
{
    std::error_code ec;
    fs::create_directories(keychainFolder(), ec);
    if (::chmod(keychainFolder().c_str(), kFolderPermissions) != 0) return false;
    auto bytes = PropertyList::toBinary(Value(items));
    return bytes && writeFileAtomically(keychainFile(), bytes->data(), bytes->size(), nullptr, kFilePermissions);
}

// Under the keychain's lock. Inside a gathering of the calling thread the items wait in memory, where
// every call reads them, and the file is written once at the gathering's end.
bool writeItems(Value::Array items)
{
    Keychain& k = keychain();
    const bool gathered = WriteGathering::gather(&k, [] {
        Keychain& k = keychain();
        std::lock_guard lock(k.mutex);
        if (!k.unwritten) return;
        // Items that could not be written stay in memory; the next change tries again.
        if (writeFile(*k.unwritten)) k.unwritten.reset();
        else NSLog("Keychain: the items could not be written to %s", keychainFile().c_str());
    });
    if (gathered) {
        k.unwritten = std::move(items);
        return true;
    }
    // Changes another thread's step still holds are in `items` too: they count as written only when
    // the file has them.
    if (!writeFile(items)) return false;
    k.unwritten.reset();
    return true;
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
    std::lock_guard lock(keychain().mutex);
    Value::Array items = readItems();
    for (const Value& existing : items) {
        if (sameIdentity(existing, item)) return errSecDuplicateItem;
    }
    items.push_back(std::move(item));
    return writeItems(std::move(items)) ? errSecSuccess : errSecIO;
}

OSStatus SecItemCopyMatching(const Value::Dictionary& query, Value* result)
{
    if (!isGenericPasswordQuery(query)) return errSecParam;
    const bool all = entryIs(query, kSecMatchLimit, kSecMatchLimitAll);
    auto returnData = query.find(kSecReturnData);
    const bool wantsData = returnData != query.end() && returnData->second.boolValue();

    std::lock_guard lock(keychain().mutex);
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
    std::lock_guard lock(keychain().mutex);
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
    return writeItems(std::move(items)) ? errSecSuccess : errSecIO;
}

OSStatus SecItemDelete(const Value::Dictionary& query)
{
    if (!isGenericPasswordQuery(query)) return errSecParam;
    std::lock_guard lock(keychain().mutex);
    Value::Array items = readItems();
    Value::Array kept;
    for (Value& item : items) {
        if (!matches(item, query)) kept.push_back(std::move(item));
    }
    if (kept.size() == items.size()) return errSecItemNotFound;
    return writeItems(std::move(kept)) ? errSecSuccess : errSecIO;
}
