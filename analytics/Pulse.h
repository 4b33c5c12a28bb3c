#pragma once
// Pulse: the public face of the usage-analytics agent, class operations only. The application starts
// the analytics session once at launch with its API key.
//
// Thread-safe. Tests start afresh through Environment::resetAll().

#include <string>
#include <string_view>

class Pulse {
public:
    Pulse() = delete;

    // Starts the analytics session of the process with the application's API key (20 upper-case
    // letters and digits). Only the first call counts; a later one is logged and ignored.
    static void startSession(std::string_view apiKey);

    // Whether startSession has been called, and the key it kept (blanks removed; empty before).
    static bool startSessionCalled();
    static std::string apiKey();
};
