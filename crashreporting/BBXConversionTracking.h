#pragma once
// Conversion tracking: "Install" and "Activation" events of the store build, sent (encrypted) in the
// header of the settings request. Switched on by the information property list ("BlackboxConversionTracking",
// read when the crash context is set up) and only with the application's identifier for conversion
// tracking, a store item identifier and the event salt ("BlackboxConversionSalt" in the information
// property list): without any of them no event is made.
//
// The "Install" event's key is kept in the standard defaults under "BlackboxInstallEventKey" from the
// first launch after installation until a settings request succeeds, so it rides on every settings
// request until then and never again.
//
// Any thread.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

inline constexpr const char* kBBXInstallEventKeyDefaultsKey = "BlackboxInstallEventKey";

// The event key: lower-case SHA-1 hex of the conversion identifier, the salt, the store item identifier
// in decimal and the event type. Empty unless the crash context is set up and all of those are there.
std::optional<std::string> BBXConversionHashedKey(const std::string& eventType);

// The events to send now ("key", "event_type", "app_id", "happened_at", "bundle_identifier"): the
// "Install" event while its key is kept (made on the first launch after installation), then an
// "Activation" event. Empty when conversion tracking is off.
std::optional<Value::Array> BBXConversionEvents();

// After a successful settings request: forgets the install event's key (only with tracking on).
void BBXRemoveInstallEventKey();
