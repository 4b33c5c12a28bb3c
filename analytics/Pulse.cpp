#include "analytics/Pulse.h"

#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSLog.h"

namespace {

struct Settings {
    std::mutex mutex;
    bool startSessionCalled = false;
    std::string apiKey;
};

Settings& settings()
{
    static Settings* s = [] {
        auto* made = new Settings;
        Environment::registerReset("Pulse", [made] {
            std::lock_guard lock(made->mutex);
            made->startSessionCalled = false;
            made->apiKey.clear();
        });
        return made;
    }();
    return *s;
}

}  // namespace

void Pulse::startSession(std::string_view apiKey)
{
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    if (s.startSessionCalled) {
        NSLog("Pulse: startSession has been called already. It should only be called once. Returning.");
        return;
    }
    s.startSessionCalled = true;
    s.apiKey.clear();
    for (char c : apiKey) {
        if (c != ' ') s.apiKey.push_back(c);
    }
}

bool Pulse::startSessionCalled()
{
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    return s.startSessionCalled;
}

std::string Pulse::apiKey()
{
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    return s.apiKey;
}
