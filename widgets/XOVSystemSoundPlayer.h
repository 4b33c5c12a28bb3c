#pragma once
// XOVSystemSoundPlayer: plays short sound files of the application bundle through the system-sound
// service, with an optional block called once a sound has finished, and a user switch that silences
// all of it. One shared instance for the process (a fresh one after Environment::resetAll()).
//
// Failures never reach the caller: a missing file or a service error is logged and the sound does not
// play. Main thread only; completion blocks come on the main run loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/system/AudioServices.h"

// The standard user defaults key of the switch (a boolean).
inline constexpr const char* kXOVSystemSoundPlayerUserDefaultsKey = "kXOVSystemSoundPlayerUserDefaultsKey";

class XOVSystemSoundPlayer {
public:
    using CompletionBlock = std::function<void()>;

    static std::shared_ptr<XOVSystemSoundPlayer> sharedPlayer();

    // Reads the switch from the defaults (writing YES on the very first run) and watches for the
    // system's memory warnings, which unload every sound.
    XOVSystemSoundPlayer();
    // Unloads every sound and stops watching.
    ~XOVSystemSoundPlayer();
    XOVSystemSoundPlayer(const XOVSystemSoundPlayer&) = delete;
    XOVSystemSoundPlayer& operator=(const XOVSystemSoundPlayer&) = delete;

    // Whether sounds may play.
    bool on() const { return on_; }
    // Sets the switch, stores it in the standard defaults at once; turning it off stops every sound.
    void toggleSoundPlayerOn(bool on);
    // The stored switch; when none is stored yet, stores YES and answers YES.
    bool readSoundPlayerOnFromUserDefaults();

    // Plays the bundle's "<name>.<extension>" when the switch is on. Sounds are cached by name alone.
    // `completion` (may be empty) runs once, on the main run loop, when the sound has finished.
    void playSoundWithName(const std::string& name, const std::string& extension);
    void playSoundWithName(const std::string& name, const std::string& extension, CompletionBlock completion);
    // As above, played as an alert sound (which may vibrate).
    void playAlertSoundWithName(const std::string& name, const std::string& extension);
    void playAlertSoundWithName(const std::string& name, const std::string& extension, CompletionBlock completion);
    // The general play the four above go through.
    void playSoundWithName(const std::string& name, const std::string& extension, bool isAlert,
                           CompletionBlock completionBlock);
    // The system's vibrate sound, when the switch is on.
    void playVibrateSound();

    // Creates and caches the sound's identifier ahead of its first play.
    void preloadSoundWithFilename(const std::string& name, const std::string& extension);
    void stopAllSounds();
    // Disposes the name's sound and forgets it and its completion block.
    void stopSoundWithFilename(const std::string& name);

    // The cached identifier of the name; 0 when none.
    SystemSoundID soundIDForFilename(const std::string& name) const;
    // Creates the identifier and caches a non-zero one under the name.
    void addSoundIDForAudioFileWithName(const std::string& name, const std::string& extension);
    // A new identifier for the bundle's file; 0 (and a log line) when it is missing or cannot be made.
    SystemSoundID createSoundIDWithName(const std::string& name, const std::string& extension);

    // The block waiting for the sound to finish; empty when none.
    CompletionBlock completionBlockForSoundID(SystemSoundID soundID) const;
    // Keeps the block for the sound, replacing an earlier one.
    void addCompletionBlock(CompletionBlock block, SystemSoundID soundID);
    // Forgets the block and unregisters the sound's completion callback.
    void removeCompletionBlockForSoundID(SystemSoundID soundID);

    // Disposes every cached sound and empties both caches.
    void unloadSoundIDs();
    // Unregisters the name's completion callback and disposes its identifier; leaves the caches alone.
    void unloadSoundIDForFileNamed(const std::string& name);
    // Logs "[XOVSystemSoundPlayer] <message> Error: (code <status>) <description of the status>".
    void logError(OSStatus status, const std::string& message) const;

    void didReceiveMemoryWarningNotification();

    // File name (without extension) to identifier, and identifier to waiting block.
    const std::map<std::string, SystemSoundID>& sounds() const { return sounds_; }
    const std::map<SystemSoundID, CompletionBlock>& completionBlocks() const { return completionBlocks_; }

private:
    bool on_ { false };
    std::map<std::string, SystemSoundID> sounds_;
    std::map<SystemSoundID, CompletionBlock> completionBlocks_;
};
