/*
 * Plays bundle sound files through the system-sound service, caching one identifier per file name
 * in sounds_ and one waiting block per identifier in completionBlocks_. A play checks the switch,
 * creates the identifier on first use, registers the shared soundCompleted callback when a block
 * is given, then plays. The callback finds its block again through sharedPlayer, so it reaches
 * whichever instance is current. Unloading disposes every identifier and empties both maps, on
 * switching off, on a memory warning and in the destructor.
 */
#include "widgets/XOVSystemSoundPlayer.h"

#include <filesystem>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr const char* kClassName = "XOVSystemSoundPlayer";

std::shared_ptr<XOVSystemSoundPlayer>& sharedInstance()
{
    static std::shared_ptr<XOVSystemSoundPlayer> player;
    return player;
}

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

// What the log says about a status of the system-sound service; "(null)" for one it does not know.
const char* statusDescription(OSStatus status)
{
    switch (status) {
    case kAudioServicesUnsupportedPropertyError: return "The property is not supported.";
    case kAudioServicesBadPropertySizeError: return "The size of the property data was not correct.";
    case kAudioServicesBadSpecifierSizeError: return "The size of the specifier data was not correct.";
    case kAudioServicesSystemSoundUnspecifiedError: return "An unspecified error has occurred.";
    case kAudioServicesSystemSoundClientTimedOutError: return "System sound client message timed out.";
    default: return "(null)";
    }
}

// Registered with the service for every sound that has a block; the block runs once.
void soundCompleted(SystemSoundID soundID, void*)
{
    // Goes through sharedPlayer, so after a reset the fresh instance has no blocks and nothing
    // runs.
    auto player = XOVSystemSoundPlayer::sharedPlayer();
    if (auto block = player->completionBlockForSoundID(soundID)) {
        block();
        // Removal also unregisters the service callback, so the block runs once.
        player->removeCompletionBlockForSoundID(soundID);
    }
}

}  // namespace

std::shared_ptr<XOVSystemSoundPlayer> XOVSystemSoundPlayer::sharedPlayer()
{
    std::lock_guard lock(sharedMutex());
    auto& player = sharedInstance();
    if (!player) {
        // The reset hook is registered once per process, though the instance may be recreated many
        // times.
        static std::once_flag registered;
        std::call_once(registered, [] {
            Environment::registerReset("XOVSystemSoundPlayer.sharedPlayer", [] {
                // Moving out under the lock lets the old player die after the lock is released,
                // once no caller still holds it.
                std::shared_ptr<XOVSystemSoundPlayer> old;
                {
                    std::lock_guard l(sharedMutex());
                    old = std::move(sharedInstance());
                }
            });
        });
        player = std::make_shared<XOVSystemSoundPlayer>();
    }
    return player;
}

XOVSystemSoundPlayer::XOVSystemSoundPlayer()
{
    // On a first run this writes YES through toggleSoundPlayerOn, which sets on_ already.
    on_ = readSoundPlayerOnFromUserDefaults();
    // The observer captures the raw this; the destructor removes it.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const NSNotification&) { didReceiveMemoryWarningNotification(); },
        UIApplicationDidReceiveMemoryWarningNotification, nullptr);
}

XOVSystemSoundPlayer::~XOVSystemSoundPlayer()
{
    unloadSoundIDs();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

bool XOVSystemSoundPlayer::readSoundPlayerOnFromUserDefaults()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (auto stored = defaults->objectForKey(kXOVSystemSoundPlayerUserDefaultsKey)) return stored->boolValue();
    toggleSoundPlayerOn(true);
    return true;
}

void XOVSystemSoundPlayer::toggleSoundPlayerOn(bool on)
{
    on_ = on;
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(on, kXOVSystemSoundPlayerUserDefaultsKey);
    defaults->synchronize();
    // Turning off disposes every cached sound and drops waiting blocks, which then never run.
    if (!on) stopAllSounds();
}

void XOVSystemSoundPlayer::playSoundWithName(const std::string& name, const std::string& extension)
{
    playSoundWithName(name, extension, CompletionBlock());
}

void XOVSystemSoundPlayer::playSoundWithName(const std::string& name, const std::string& extension,
                                             CompletionBlock completion)
{
    playSoundWithName(name, extension, false, std::move(completion));
}

void XOVSystemSoundPlayer::playAlertSoundWithName(const std::string& name, const std::string& extension)
{
    playAlertSoundWithName(name, extension, CompletionBlock());
}

void XOVSystemSoundPlayer::playAlertSoundWithName(const std::string& name, const std::string& extension,
                                                  CompletionBlock completion)
{
    playSoundWithName(name, extension, true, std::move(completion));
}

void XOVSystemSoundPlayer::playSoundWithName(const std::string& name, const std::string& extension, bool isAlert,
                                             CompletionBlock completionBlock)
{
    // An empty name or extension returns silently; a given block is dropped without running.
    if (!on_ || name.empty() || extension.empty()) return;
    // Cached by name alone: a later request for the same name with another extension plays the
    // first file.
    if (!sounds_.contains(name)) addSoundIDForAudioFileWithName(name, extension);
    const SystemSoundID soundID = soundIDForFilename(name);
    // 0 means the file was missing or the service failed, both already logged.
    if (soundID == 0) return;

    if (completionBlock) {
        // If registration fails the sound still plays and the block is discarded.
        const OSStatus status =
            AudioServicesAddSystemSoundCompletion(soundID, nullptr, std::string(), soundCompleted, nullptr);
        if (status != kAudioServicesNoError)
            logError(status, "Warning! Completion block could not be added to SystemSoundID.");
        else
            addCompletionBlock(std::move(completionBlock), soundID);
    }

    if (isAlert)
        AudioServicesPlayAlertSound(soundID);
    else
        AudioServicesPlaySystemSound(soundID);
}

void XOVSystemSoundPlayer::playVibrateSound()
{
    // The vibrate identifier is the system's own, so it is never cached or disposed.
    if (on_) AudioServicesPlaySystemSound(kSystemSoundID_Vibrate);
}

void XOVSystemSoundPlayer::preloadSoundWithFilename(const std::string& name, const std::string& extension)
{
    // Preloading ignores the switch, so sounds can be cached while it is off.
    if (!sounds_.contains(name)) addSoundIDForAudioFileWithName(name, extension);
}

void XOVSystemSoundPlayer::stopAllSounds()
{
    unloadSoundIDs();
}

void XOVSystemSoundPlayer::stopSoundWithFilename(const std::string& name)
{
    // Read first, because after the erase below the name no longer maps to it; an unknown name
    // gives 0, whose erase changes nothing.
    const SystemSoundID soundID = soundIDForFilename(name);
    unloadSoundIDForFileNamed(name);
    sounds_.erase(name);
    completionBlocks_.erase(soundID);
}

SystemSoundID XOVSystemSoundPlayer::soundIDForFilename(const std::string& name) const
{
    auto it = sounds_.find(name);
    return it == sounds_.end() ? 0 : it->second;
}

void XOVSystemSoundPlayer::addSoundIDForAudioFileWithName(const std::string& name, const std::string& extension)
{
    const SystemSoundID soundID = createSoundIDWithName(name, extension);
    // A failed creation is not cached, so every later play retries it and logs again.
    if (soundID != 0) sounds_[name] = soundID;
}

SystemSoundID XOVSystemSoundPlayer::createSoundIDWithName(const std::string& name, const std::string& extension)
{
    const std::string url = NSBundle::mainBundle()->URLForResource(name, extension);
    const std::string path = NSBundle::mainBundle()->pathForResource(name, extension);
    std::error_code ec;
    // Existence is checked on the path, while the URL is what the service gets and what the log
    // shows.
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        NSLog("[%@] Error: audio file not found at URL: %@", kClassName, url.empty() ? "(null)" : url);
        return 0;
    }
    SystemSoundID soundID = 0;
    const OSStatus status = AudioServicesCreateSystemSoundID(url, &soundID);
    if (status != kAudioServicesNoError) {
        logError(status, "Warning! SystemSoundID could not be created.");
        return 0;
    }
    return soundID;
}

XOVSystemSoundPlayer::CompletionBlock XOVSystemSoundPlayer::completionBlockForSoundID(SystemSoundID soundID) const
{
    auto it = completionBlocks_.find(soundID);
    // Returns a copy, so the callback can still run it after the entry is erased.
    return it == completionBlocks_.end() ? CompletionBlock() : it->second;
}

void XOVSystemSoundPlayer::addCompletionBlock(CompletionBlock block, SystemSoundID soundID)
{
    // One block per identifier: a second play with a block before the first ends replaces the
    // first block.
    completionBlocks_[soundID] = std::move(block);
}

void XOVSystemSoundPlayer::removeCompletionBlockForSoundID(SystemSoundID soundID)
{
    completionBlocks_.erase(soundID);
    AudioServicesRemoveSystemSoundCompletion(soundID);
}

void XOVSystemSoundPlayer::unloadSoundIDs()
{
    // unloadSoundIDForFileNamed leaves the maps alone, so the loop's map is not changed under it;
    // both are cleared afterwards.
    for (const auto& [name, soundID] : sounds_) unloadSoundIDForFileNamed(name);
    sounds_.clear();
    completionBlocks_.clear();
}

void XOVSystemSoundPlayer::unloadSoundIDForFileNamed(const std::string& name)
{
    const SystemSoundID soundID = soundIDForFilename(name);
    if (soundID == 0) return;
    AudioServicesRemoveSystemSoundCompletion(soundID);
    const OSStatus status = AudioServicesDisposeSystemSoundID(soundID);
    if (status != kAudioServicesNoError) logError(status, "Warning! SystemSoundID could not be disposed.");
}

void XOVSystemSoundPlayer::logError(OSStatus status, const std::string& message) const
{
    // Statuses that statusDescription does not know show as "(null)".
    NSLog("[%@] %@ Error: (code %d) %@", kClassName, message, status, statusDescription(status));
}

void XOVSystemSoundPlayer::didReceiveMemoryWarningNotification()
{
    // Waiting blocks are dropped with their sounds and never run.
    unloadSoundIDs();
}
