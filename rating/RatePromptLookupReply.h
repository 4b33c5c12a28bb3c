#pragma once
// RatePromptLookupReply: what the store's lookup reply says about this application. The reply's body
// comes from the network and may hold anything; reading it never throws and never stops the process.
// A plain value, made on the lookup's thread and handed to the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSError.h"

struct RatePromptLookupReply {
    // What the reply is held against: the prompt's settings when the lookup started.
    struct Expected {
        std::string bundleID;
        std::string version;
        uint64_t appStoreID = 0;
        uint64_t appStoreGenreID = 0;
        bool onlyPromptIfLatestVersion = true;
        bool previewMode = false;
        bool hasRatingsURL = false;
    };

    // The application's primary genre, when the prompt knew none yet and the reply is about this
    // application (0 when the reply names none).
    std::optional<int64_t> genreFound;
    // The application's store identifier, likewise (0 when the reply names none).
    std::optional<uint64_t> trackIDFound;
    // Why the prompt must not go on: a body that is not JSON (NSCocoaErrorDomain 3840), a reply about
    // another application, a newer version in the store, or no application found.
    std::optional<NSError> error;
    // What verbose logging prints about the reply, in order.
    std::vector<std::string> notes;

    // Reads the body of a reply whose status was 200. The last entry of "results" is the one read.
    static RatePromptLookupReply read(std::string_view body, const Expected& expected);
};

// An error of the rating prompt: the domain, the code and the text under NSLocalizedDescriptionKey.
NSError RatePromptMakeError(const char* domain, int64_t code, const std::string& description);
