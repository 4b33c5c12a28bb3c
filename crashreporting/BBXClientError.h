#pragma once
// The errors of the agent's API clients. Transport failures pass through with their own domain.

#include <cstdint>

inline constexpr const char* BBXClientErrorDomain = "BBXClientErrorDomain";

enum : int64_t {
    // The settings reply was unsuccessful or not a dictionary.
    BBXClientErrorSettingsUnusable = -1,
    // The configure reply was unsuccessful (without a transport error).
    BBXClientErrorConfigureFailed = -2,
    // No URL was given (configure, submission, event-log upload).
    BBXClientErrorNoURL = -3,
    // A file to upload could not be read.
    BBXClientErrorUnreadableFile = -4,
    // The service answered with a status from 400 to 499: it rejected the upload.
    BBXClientErrorRejected = -5,
    // The service answered unsuccessfully otherwise (without a transport error).
    BBXClientErrorUnsuccessful = -6,
};
