#pragma once
// The errors the REST client makes itself. Transport failures keep the URL loading's own errors
// (NSURLErrorDomain); an HTTP error status is no error of the client unless a status was expected.

#include <cstdint>

inline constexpr const char* BBXWebClientErrorDomain = "BBXWebClientErrorDomain";

enum : int64_t {
    // The status differs from the one the caller expected.
    BBXWebClientErrorUnexpectedStatus = -1,
    // The server asked for authentication other than its own certificate (an HTTP login): the request
    // was cancelled.
    BBXWebClientErrorProtectionSpace = -2,
    // The request has no URL and its path does not resolve against the client's base URL.
    BBXWebClientErrorNoURL = -3,
};
