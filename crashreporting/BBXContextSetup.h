#pragma once
// The crash context's set-up: what the start-up hands on, and the building and forgetting of the context
// (BBXContext.h) with its handlers, its workers and the facts left to the context queue. Ordinary code, above
// the handlers and the record writer: nothing that runs at crash time includes this file.

#include <cstdint>
#include <functional>

#include "crashreporting/BBXCrashHandler/BBXContext.h"

// How the application was built, as the start-up hands it on.
struct BBXBuildEnvironment {
    int32_t os_min = 0;
    int32_t os_max = 0;
    const char* config = "unknown";
    bool arc = false;
    const char* compiler = "unknown";
    bool debug = false;
};

// What the start-up gives BBXContextInitialize; read only during the call.
struct BBXContextInitData {
    const char* apiKey = nullptr;
    const char* sessionIdentifier = nullptr;
    // <crash file directory>/<compact session identifier>.bbxrecord
    const char* recordPath = nullptr;
    const char* crashMarkerPath = nullptr;
    // Bit 1: device identifier and font token; bit 4: vendor identifier. The start-up passes 15.
    uint32_t identityMask = 0;
    // <crash file directory>/session.bbxlog
    const char* sessionLogPath = nullptr;
    // The record path with extension "bbxlog".
    const char* crashLogPath = nullptr;
    // The application's identifier for conversion tracking (the record's advertising identifier).
    const char* conversionIdentifier = nullptr;
    const BBXBuildEnvironment* buildEnvironment = nullptr;
    // Run every hour, only when conversion tracking is on.
    std::function<void()> hourlyBlock;
    // Exceptions the application wants as Unix signals (BBXMachExceptionMaskForSignal).
    uint32_t excludedMachExceptionMask = 0;
};

// Builds the context from `data` (once per process; a second call while a context exists does nothing):
// installs the signal and exception handlers first, then gathers on the caller's thread what is cheap to
// read (the host's facts, the process's identifiers, the executable's bundle facts, the session log and
// the timebase) and leaves to the context queue, first, the process's names and traced flag and the
// executable's image facts, then the list of loaded images. The context is write-protected once those
// facts are in, unless that took more than 5 s (on the clock's line). Initialised on return: the setters
// work at once.
void BBXContextInitialize(const BBXContextInitData* data);
