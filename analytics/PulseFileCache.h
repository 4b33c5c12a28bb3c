#pragma once
// PulseFileCache: a keyed cache of archived objects in the agent's files folder, one file per key,
// named after the key, the API key and (optionally) the agent version:
// "<files>/pulseCache_<key>_<API key>_<version>.archive". Start-up makes it with the trimmed API key and
// "140"; shutdown drops it. Files are written atomically; unreadable ones are deleted when read.
//
// A singleton made once (createInstanceWithApiKey); safe on any thread.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSCoding.h"

class PulseFileCache {
public:
    // Makes the cache on the first call; later calls answer it unchanged.
    static std::shared_ptr<PulseFileCache> createInstanceWithApiKey(std::string_view apiKey, std::string_view agentVersion);
    // The cache, or null before it is made and after cleanup().
    static std::shared_ptr<PulseFileCache> instance();
    static void cleanup();

    PulseFileCache(std::string apiKey, std::string agentVersion)
        : apiKey_(std::move(apiKey)), agentVersion_(std::move(agentVersion)) {}

    const std::string& apiKey() const { return apiKey_; }
    const std::string& agentVersion() const { return agentVersion_; }

    // The key's file; with forCurentAgentVersion NO the version field is empty.
    std::string createFilePath(std::string_view key, bool forCurentAgentVersion) const;
    // Archives the object into the key's file: its path, or empty (logged at level 2) on failure.
    std::string save(const std::shared_ptr<NSCoding>& object, std::string_view key, bool forCurentAgentVersion = true) const;
    // The object kept under the key; null when there is none or it cannot be read.
    std::shared_ptr<NSCoding> get(std::string_view key, bool forCurentAgentVersion = true) const;
    // Deletes the key's file; false when there was none.
    bool remove(std::string_view key, bool forCurentAgentVersion = true) const;

private:
    const std::string apiKey_;
    const std::string agentVersion_;
};
