/*
 * Keeps the crash context's custom key-value table and its user and platform strings as heap
 * copies, changing them only inside BBXContextStateUpdate after checking that the context is
 * initialized. Strings are swapped into atomic slots and the old copy is freed. The key table
 * grows once to the maximum count, takes new keys until full, then overwrites entries in turn.
 * BBXCustomKeysRelease frees all of it and resets the counters.
 */
#include "crashreporting/BBXCustomKeys.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/BBXContextStrings.h"

namespace {

constexpr size_t kMaximumValueLength = 1024;

char* copyOf(const char* text, size_t length)
{
    // The copy holds exactly `length` bytes plus a NUL, so a cut value ends cleanly; the caller
    // owns it.
    auto* copy = static_cast<char*>(malloc(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* copyOf(const char* text) { return text ? copyOf(text, strlen(text)) : nullptr; }

// The exchange publishes the new pointer in one step before the old string is freed.
void replace(std::atomic<char*>& slot, char* value) { free(slot.exchange(value)); }

uint32_t maximumCount(const BBXContextState& state)
{
    // A negative setting means none was given, so the default applies.
    return state.settingsMaximumCustomKeys >= 0 ? static_cast<uint32_t>(state.settingsMaximumCustomKeys) : state.defaultMaximumCustomKeys;
}

// Makes room for `capacity` entries: a new table with the old entries, swapped in, the old one freed.
void reserve(BBXContextState& state, uint32_t capacity)
{
    if (capacity <= state.customKeyCapacity) return;
    auto* table = static_cast<BBXCustomKeyEntry*>(calloc(capacity, sizeof(BBXCustomKeyEntry)));
    BBXCustomKeyEntry* old = state.customKeys.load();
    if (old) memcpy(static_cast<void*>(table), old, state.customKeyCount.load() * sizeof(BBXCustomKeyEntry));
    // The new table is published before the old one is freed.
    state.customKeys.store(table);
    state.customKeyCapacity = capacity;
    free(old);
}

void setValue(BBXContextState& state, char* value, const char* key)
{
    const uint32_t maximum = maximumCount(state);
    // With a maximum of 0 nothing is kept, and the value, which this function owns, is freed.
    if (maximum == 0) {
        free(value);
        return;
    }
    BBXCustomKeyEntry* table = state.customKeys.load();
    const uint32_t count = state.customKeyCount.load();
    for (uint32_t i = 0; i < count; ++i) {
        // An existing key keeps its entry, and only its value is replaced.
        if (strcmp(table[i].key, key) == 0) {
            free(std::exchange(table[i].value, value));
            return;
        }
    }
    if (count < maximum) {
        reserve(state, maximum);
        table = state.customKeys.load();
        table[count] = {copyOf(key), value};
        // The count rises only after the entry is written.
        state.customKeyCount.store(count + 1);
        return;
    }
    // Once the table is full, entries are overwritten in turn: with a maximum of 3 and 3 entries,
    // index 3 wraps to 0, entry 0 is replaced and the index becomes 1. Bounding by count as well
    // keeps the index inside the table when the maximum was lowered below the count.
    if (state.customKeyRotationIndex >= maximum || state.customKeyRotationIndex >= count) state.customKeyRotationIndex = 0;
    BBXCustomKeyEntry& entry = table[state.customKeyRotationIndex++];
    free(std::exchange(entry.key, copyOf(key)));
    free(std::exchange(entry.value, value));
}

}  // namespace

void BBXCustomKeySetValue(const char* value, const char* key)
{
    if (value == nullptr || key == nullptr || !BBXContextIsInitialized()) return;
    // BBXPercentEscapedCutLength limits the value to kMaximumValueLength, and the copy is made
    // from that length.
    const size_t length = BBXPercentEscapedCutLength(value, kMaximumValueLength);
    BBXContextStateUpdate([&](BBXContextState& state) { setValue(state, copyOf(value, length), key); });
}

void BBXCustomKeySetMaximumCount(uint32_t count)
{
    if (!BBXContextIsInitialized()) return;
    BBXContextStateUpdate([&](BBXContextState& state) { state.settingsMaximumCustomKeys = count; });
}

void BBXContextSetUserField(BBXUserField field, const char* value)
{
    if (!BBXContextIsInitialized()) return;
    BBXContextStateUpdate([&](BBXContextState& state) {
        // Any field other than identifier and name selects the email slot.
        std::atomic<char*>& slot = field == BBXUserField::identifier ? state.userIdentifier
                                   : field == BBXUserField::name     ? state.userName
                                                                     : state.userEmail;
        replace(slot, copyOf(value));
    });
}

void BBXContextSetDevelopmentPlatform(const char* name, const char* version)
{
    if (!BBXContextIsInitialized()) return;
    BBXContextStateUpdate([&](BBXContextState& state) {
        replace(state.developmentPlatformName, copyOf(name));
        replace(state.developmentPlatformVersion, copyOf(version));
    });
}

void BBXContextSetString(std::atomic<char*> BBXContextState::*slot, const char* value)
{
    if (!BBXContextIsInitialized()) return;
    BBXContextStateUpdate([&](BBXContextState& state) { replace(state.*slot, copyOf(value)); });
}

void BBXCustomKeysRelease(BBXContextState& state)
{
    // The table is detached before its strings are freed.
    BBXCustomKeyEntry* table = state.customKeys.exchange(nullptr);
    for (uint32_t i = 0; table && i < state.customKeyCount.load(); ++i) {
        free(table[i].key);
        free(table[i].value);
    }
    free(table);
    state.customKeyCount = 0;
    state.customKeyCapacity = 0;
    state.customKeyRotationIndex = 0;
    for (std::atomic<char*>* slot : {&state.userIdentifier, &state.userName, &state.userEmail, &state.developmentPlatformName,
                                     &state.developmentPlatformVersion, &state.batteryLevel}) {
        replace(*slot, nullptr);
    }
}
