#pragma once
// The user and log store of the crash context that the application changes while it runs: custom keys, the
// user's identifier, name and e-mail, the development platform. Each change runs synchronously on the
// context queue (BBXContext.h) and does nothing before the context is initialised. Strings are replaced by
// an atomic exchange and the old copy freed; the crash handler reads them without locks.
//
// Values arrive percent-escaped from the kit's public setters (the record writes them as they are).

#include <cstdint>

#include "crashreporting/BBXCrashHandler/BBXContext.h"

// Sets one custom key (a byte-wise equal key gets the new value). With the table full, the oldest entries
// are replaced in turn. Values longer than 1024 bytes keep their first 1024 bytes, cut before a percent
// escape the cut would split. Nothing for a null key or value, or a maximum of 0.
void BBXCustomKeySetValue(const char* value, const char* key);

// The settings' attribute count, in force from now on instead of the default of 64.
void BBXCustomKeySetMaximumCount(uint32_t count);

enum class BBXUserField { identifier, name, email };
// Replaces one user field; null clears it.
void BBXContextSetUserField(BBXUserField field, const char* value);

// The development platform's name and version the application gave; null clears.
void BBXContextSetDevelopmentPlatform(const char* name, const char* version);

// Replaces one string slot of the state (user fields, development platform, battery level) with a copy of
// `value`; null clears it.
void BBXContextSetString(std::atomic<char*> BBXContextState::*slot, const char* value);

// Frees what the store holds (the context is being forgotten).
void BBXCustomKeysRelease(BBXContextState& state);
