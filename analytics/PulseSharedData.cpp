/*
 * Gives one shared object that writes, clears and reads the app-cloud user id in the standard user
 * defaults under PulseAppCloudUserIDDefaultsKey.
 */
#include "analytics/PulseSharedData.h"

#include "platform/foundation/NSUserDefaults.h"

std::shared_ptr<PulseSharedData> PulseSharedData::instance()
{
    // Holds no state of its own: one object serves every process state.
    static const auto shared = std::make_shared<PulseSharedData>();
    return shared;
}

void PulseSharedData::storeAppCloudUserID(std::string_view userID)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // An empty id removes the key instead of saving an empty string, so this path never stores an
    // empty id.
    if (userID.empty()) defaults->removeObjectForKey(PulseAppCloudUserIDDefaultsKey);
    else defaults->setObject(Value(std::string(userID)), PulseAppCloudUserIDDefaultsKey);
}

std::optional<std::string> PulseSharedData::storedAppCloudUserID() const
{
    return NSUserDefaults::standardUserDefaults()->stringForKey(PulseAppCloudUserIDDefaultsKey);
}
