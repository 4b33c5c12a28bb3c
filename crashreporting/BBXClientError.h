#pragma once
// The errors of the agent's API clients. Transport failures pass through with their own domain.

#include <cstdint>

inline constexpr const char* BBXClientErrorDomain = "BBXClientErrorDomain";

enum : int64_t {
    // The settings reply was unsuccessful or not a dictionary.
    BBXClientErrorSettingsUnusable = -1,
};
