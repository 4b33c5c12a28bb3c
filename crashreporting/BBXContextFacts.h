#pragma once
// BBXContextFacts: what the network side of the agent (settings requests, conversion events) reads of
// the crash context: whether it is set up, whether conversion tracking was switched on at set-up, the
// identifier the application gave for conversion tracking, and the store item identifier.
//
// The crash context answers these once it exists: it installs itself as the source at set-up. Until a
// source is installed, the facts read as a context that is not set up (all empty), which is what the
// agent must assume without one. Tests install a source with the values they need.
//
// Any thread; the source is called on the caller's thread and must be safe there. Reset by
// Environment::resetAll().

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct BBXContextFacts {
    // Whether the crash context has finished its set-up.
    bool initialized = false;
    // The information property list's "BlackboxConversionTracking" when the context was set up.
    bool conversionTrackingEnabled = false;
    // The application's identifier for conversion tracking given at set-up; empty when it gave none.
    std::optional<std::string> conversionIdentifier;
    // The store item identifier; 0 when unknown.
    uint64_t conversionItemIdentifier = 0;

    // Conversion tracking is on: the context is set up and tracking was switched on.
    bool conversionTrackingOn() const { return initialized && conversionTrackingEnabled; }

    // The facts as the current source answers them (a context not set up when there is none).
    static BBXContextFacts current();
    // Installs where the facts come from; null removes it.
    static void setSource(std::function<BBXContextFacts()> source);
};
