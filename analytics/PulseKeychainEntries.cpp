// The toolbox's operations on the agent's keychain entries: the opt-out store and the retired entry.
// They sit in a file above PulseKeychainWrapper, which itself archives and logs through the toolbox, so
// that the toolbox's own file does not need the keychain.

#include <mutex>

#include "analytics/PulseKeychainWrapper.h"
#include "analytics/PulseUtil.h"

namespace {

// Serialises the opt-out store; apart from the toolbox's lock because the keychain's error path reports
// through handleException.
std::mutex& optOutMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void PulseUtil::cleanupStoredIdentifierForVendor()
{
    auto keychain = PulseKeychainWrapper::keychainWrapperWithIdentifier(PulseKeychainIdentifier);
    if (!keychain) return;
    (void)keychain->dataForKey(PulseRetiredDataKey);
    keychain->removeObjectForKey(PulseRetiredDataKey);
}

// --- Opt-out store ---

void PulseUtil::setPulseOptOut(bool optOut)
{
    std::lock_guard lock(optOutMutex());
    auto keychain = PulseKeychainWrapper::keychainWrapperWithIdentifier(PulseKeychainIdentifier);
    if (keychain && !keychain->setObject(Value(optOut), PulseUserOptOutKey)) {
        log(2, "Pulse: the opt-out choice could not be stored");
    }
}

bool PulseUtil::hasUserOptedOut()
{
    std::lock_guard lock(optOutMutex());
    auto keychain = PulseKeychainWrapper::keychainWrapperWithIdentifier(PulseKeychainIdentifier);
    if (!keychain) return false;
    auto stored = keychain->objectForKey(PulseUserOptOutKey);
    return stored && stored->boolValue();
}
