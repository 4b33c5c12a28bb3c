#pragma once
// PulseSharedData: keeps the app-cloud user id in the standard user defaults, under a key of the agent's
// own. Nothing in the agent calls it; it is part of the agent's surface. A singleton; safe on any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* PulseAppCloudUserIDDefaultsKey = "org.pulseagent.appCloudUserID";

class PulseSharedData {
public:
    static std::shared_ptr<PulseSharedData> instance();

    // An empty id removes the stored one.
    void storeAppCloudUserID(std::string_view userID);
    std::optional<std::string> storedAppCloudUserID() const;
};
