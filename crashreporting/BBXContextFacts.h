#pragma once
// BBXContextFacts: what the network side of the agent (settings requests, conversion events) reads of
// the crash context: whether it is set up, whether conversion tracking was switched on at set-up, the
// identifier the application gave for conversion tracking, and the store item identifier.
//
// The crash context answers these once it exists: it installs itself as the source at set-up. Until a
// source is installed, the facts read as a context that is not set up (all empty), which is what the
// agent must assume without one. Tests install a source with the values they need.
//
// The store item identifier and the metadata are read only when `current` is asked for them: the first
// is a file read cached on the context queue, which the caller waits for, and the launch asks whether the
// context is set up on the main thread.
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

    // What the analytics event log's metadata reads of the context. Texts are empty when the context has
    // none. The build values are those of the build-environment record the start-up handed on; without
    // one, configuration and compiler "unknown", flags false and OS values 0.
    struct Metadata {
        std::optional<std::string> generator;
        std::optional<std::string> apiKey;
        std::optional<std::string> sessionIdentifier;
        // Seconds since 1970 at which the context was set up.
        int64_t startedAt = 0;
        std::optional<std::string> deviceIdentifier;
        std::optional<std::string> vendorIdentifier;
        std::optional<std::string> advertisingIdentifier;
        std::optional<std::string> installIdentifier;
        std::optional<std::string> model;
        std::optional<std::string> machine;
        std::optional<std::string> locale;
        std::optional<std::string> osBuild;
        std::optional<std::string> osVersion;
        std::optional<std::string> platform;
        uint32_t platformCode = 0;
        uint32_t processorCount = 0;
        bool jailbroken = false;
        std::optional<std::string> buildConfig = "unknown";
        std::optional<std::string> buildCompiler = "unknown";
        bool buildDebug = false;
        bool buildArc = false;
        int32_t buildOSMax = 0;
        int32_t buildOSMin = 0;
    };
    Metadata metadata;

    // Conversion tracking is on: the context is set up and tracking was switched on.
    bool conversionTrackingOn() const { return initialized && conversionTrackingEnabled; }

    // What a reader asks for beyond whether the context is set up and the conversion facts of set-up; a
    // part not asked for may read as empty.
    enum Read : uint32_t {
        kItemIdentifier = 1,
        kMetadata = 2,
    };

    // The facts as the current source answers them (a context not set up when there is none).
    static BBXContextFacts current(uint32_t parts = 0);
    // Installs where the facts come from (called with the parts asked for); null removes it.
    static void setSource(std::function<BBXContextFacts(uint32_t parts)> source);
};
