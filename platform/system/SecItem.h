#pragma once
// The keychain: small secret items that outlive a reinstall of the application, in the platform's
// item form (a dictionary of attributes; the calls answer a status). Only generic passwords are kept.
// An item is identified by its class, service and account; it also holds a generic attribute, an
// accessibility class and its value bytes.
//
// The items live in one property-list file, <data>/Keychains/keychain.plist, in a folder only the user
// may enter (0700), the file readable by the user alone (0600), replaced atomically on every change and
// waited for until the disk has it; every call reads the file afresh, so another process on the same
// data folder sees the change. Inside a WriteGathering of the calling thread the changes wait in memory
// (every call of this process reads them) and the file is written once at the gathering's end; a
// change answers success then; a failure of that write is logged and the changes stay in memory for
// the next change to write. A file that cannot be read is an
// empty keychain (and the next change replaces it). Calls are serialised by a process-wide lock; safe
// on any thread.

#include <cstdint>

#include "platform/foundation/Value.h"

using OSStatus = int32_t;

enum : OSStatus {
    errSecSuccess = 0,
    errSecIO = -36,               // the keychain file could not be written
    errSecParam = -50,            // a malformed query or attribute set
    errSecDuplicateItem = -25299,
    errSecItemNotFound = -25300,
};

// Attribute keys and values.
inline constexpr const char* kSecClass = "class";
inline constexpr const char* kSecClassGenericPassword = "genericPassword";
inline constexpr const char* kSecAttrService = "service";           // text
inline constexpr const char* kSecAttrAccount = "account";           // text or bytes
inline constexpr const char* kSecAttrGeneric = "generic";           // bytes
inline constexpr const char* kSecAttrAccessible = "accessible";     // text
inline constexpr const char* kSecAttrAccessibleWhenUnlocked = "whenUnlocked";
inline constexpr const char* kSecValueData = "valueData";           // bytes
// Query keys: how many matches (kSecMatchLimitOne, the default, or kSecMatchLimitAll) and whether to
// hand back their value bytes.
inline constexpr const char* kSecMatchLimit = "matchLimit";
inline constexpr const char* kSecMatchLimitOne = "one";
inline constexpr const char* kSecMatchLimitAll = "all";
inline constexpr const char* kSecReturnData = "returnData";

// Adds an item; errSecDuplicateItem when one with the same class, service and account exists.
// `result` is not used (pass null).
[[nodiscard]] OSStatus SecItemAdd(const Value::Dictionary& attributes, Value* result);
// Finds the items whose attributes equal every attribute of the query. With kSecReturnData true,
// *result becomes the first match's value bytes (limit one) or an array of them (limit all).
// errSecItemNotFound when nothing matches.
[[nodiscard]] OSStatus SecItemCopyMatching(const Value::Dictionary& query, Value* result);
// Sets `attributesToUpdate` on every matching item; errSecItemNotFound when nothing matches.
[[nodiscard]] OSStatus SecItemUpdate(const Value::Dictionary& query, const Value::Dictionary& attributesToUpdate);
// Removes every matching item; errSecItemNotFound when nothing matches.
OSStatus SecItemDelete(const Value::Dictionary& query);
