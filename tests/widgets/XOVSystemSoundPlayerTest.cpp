/*
 * Tests the shared system sound player against the platform's sound services, which record every
 * play in SystemSoundLog. The tests check which files were played, with a vibration shown as
 * "(vibrate)", and the player's cache of sound identifiers. They also check its waiting completion
 * blocks, the on/off switch kept in user defaults, and the exact error lines it logs. A log
 * capture is active for each test, started after the base setup and ended before the base
 * teardown.
 */
#include "widgets/XOVSystemSoundPlayer.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/system/AudioServices.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace {

class XOVSystemSoundPlayerTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        logs.emplace();
    }
    void TearDown() override
    {
        logs.reset();
        TrxTest::TearDown();
    }

    static std::shared_ptr<XOVSystemSoundPlayer> player() { return XOVSystemSoundPlayer::sharedPlayer(); }
    static std::vector<std::string> playedFiles()
    {
        std::vector<std::string> files;
        for (const auto& entry : SystemSoundLog::entries())
            files.push_back(entry.path.empty() ? "(vibrate)" : std::filesystem::path(entry.path).filename().string());
        return files;
    }
    static std::optional<Value> storedSwitch()
    {
        // Empty when the key was never stored, which is how the first-start case is told apart.
        return NSUserDefaults::standardUserDefaults()->objectForKey(kXOVSystemSoundPlayerUserDefaultsKey);
    }

    std::optional<LogCapture> logs;
};

TEST_F(XOVSystemSoundPlayerTest, TheFirstStartStoresTheSwitchOnAndLaterStartsKeepTheUsersChoice)
{
    EXPECT_FALSE(storedSwitch());
    // Reading the switch the first time stores true, so the key exists afterwards.
    EXPECT_TRUE(player()->on());
    ASSERT_TRUE(storedSwitch());
    EXPECT_EQ(Value(true), *storedSwitch());

    player()->toggleSoundPlayerOn(false);
    EXPECT_EQ(Value(false), *storedSwitch());
    // A new process: the defaults come from the file, and the player starts switched off.
    NSUserDefaults::resetStandardUserDefaults();
    Environment::resetAll();
    Environment::setDataFolder(dataFolder());
    EXPECT_FALSE(player()->on());
}

TEST_F(XOVSystemSoundPlayerTest, PlaysTheBundlesCountdownSoundsDecodedFromCaf)
{
    player()->playSoundWithName("lift_arrive_beep", "caf");
    player()->playAlertSoundWithName("plink_08", "caf");
    player()->playVibrateSound();

    EXPECT_EQ((std::vector<std::string>{"lift_arrive_beep.caf", "plink_08.caf", "(vibrate)"}), playedFiles());
    const auto entries = SystemSoundLog::entries();
    // A plain sound and an alert sound are told apart by the alert flag on their log entries.
    EXPECT_FALSE(entries[0].alert);
    EXPECT_TRUE(entries[1].alert);
    // The bundle's files decode to about 0.48 s and 0.2 s, durations later tests rely on.
    EXPECT_NEAR(0.48, AudioServicesSoundDuration(player()->soundIDForFilename("lift_arrive_beep")), 0.01);
    EXPECT_NEAR(0.2, AudioServicesSoundDuration(player()->soundIDForFilename("plink_08")), 0.01);
    EXPECT_TRUE(logs->lines().empty());
}

TEST_F(XOVSystemSoundPlayerTest, TheCacheIsKeyedByTheNameAlone)
{
    player()->playSoundWithName("plink_08", "caf");
    const SystemSoundID cached = player()->soundIDForFilename("plink_08");
    ASSERT_NE(0u, cached);
    // The lookup ignores the extension, so the cached .caf identifier plays again and the cache
    // still has one entry.
    player()->playSoundWithName("plink_08", "wav");   // no such file, but the name is cached
    EXPECT_EQ((std::vector<std::string>{"plink_08.caf", "plink_08.caf"}), playedFiles());
    EXPECT_EQ(cached, player()->soundIDForFilename("plink_08"));
    EXPECT_EQ(1u, player()->sounds().size());
}

TEST_F(XOVSystemSoundPlayerTest, AMissingFileIsLoggedOnEveryAttemptAndNothingIsCached)
{
    player()->playSoundWithName("fanfare", "caf");
    player()->playSoundWithName("fanfare", "caf");
    // Four calls log two lines, one per "fanfare" attempt. The empty name and the empty extension
    // log nothing and play nothing.
    player()->playSoundWithName("", "caf");    // no name: nothing at all
    player()->playSoundWithName("plink_08", "");
    EXPECT_TRUE(playedFiles().empty());
    EXPECT_TRUE(player()->sounds().empty());
    EXPECT_EQ((std::vector<std::string>{"[XOVSystemSoundPlayer] Error: audio file not found at URL: (null)",
                                        "[XOVSystemSoundPlayer] Error: audio file not found at URL: (null)"}),
              logs->lines());
}

TEST_F(XOVSystemSoundPlayerTest, AFileThatCannotBeDecodedIsLoggedWithTheServicesStatus)
{
    // A bundle whose "broken.caf" is no sound: the service refuses to make an identifier for it.
    const auto bundle = dataFolder() / "Bundle";
    std::filesystem::create_directories(bundle);
    // The file's contents are plain text, so the sound service cannot decode it.
    std::ofstream(bundle / "broken.caf") << "not a sound";
    Environment::setBundleFolder(bundle);

    player()->playSoundWithName("broken", "caf");
    player()->playSoundWithName("broken", "caf");
    EXPECT_TRUE(playedFiles().empty());
    EXPECT_TRUE(player()->sounds().empty());
    // Status -1500 is printed with its code and its description, and each failed attempt logs
    // again because nothing is cached.
    const std::string line = "[XOVSystemSoundPlayer] Warning! SystemSoundID could not be created. Error: (code -1500) "
                             "An unspecified error has occurred.";
    EXPECT_EQ((std::vector<std::string>{line, line}), logs->lines());
}

TEST_F(XOVSystemSoundPlayerTest, ACompletionBlockRunsOnceWhenTheSoundHasFinished)
{
    int calls = 0;
    player()->playSoundWithName("plink_08", "caf", [&] { ++calls; });
    const SystemSoundID soundID = player()->soundIDForFilename("plink_08");
    EXPECT_TRUE(player()->completionBlockForSoundID(soundID));
    // plink_08 lasts about 0.2 s, so no call by 0.1 s and exactly one by 0.3 s.
    NSRunLoop::mainRunLoop()->runFor(0.1);
    EXPECT_EQ(0, calls);
    NSRunLoop::mainRunLoop()->runFor(0.2);
    EXPECT_EQ(1, calls);
    // The block is removed once it has run, so a later play without a block doesn't run it again.
    EXPECT_FALSE(player()->completionBlockForSoundID(soundID));

    // Played again without a block: the finished block does not come back.
    player()->playSoundWithName("plink_08", "caf");
    NSRunLoop::mainRunLoop()->runFor(1.0);
    EXPECT_EQ(1, calls);
}

TEST_F(XOVSystemSoundPlayerTest, SwitchingOffSilencesEmptiesTheCacheAndDropsWaitingBlocks)
{
    int calls = 0;
    player()->playAlertSoundWithName("lift_arrive_beep", "caf", [&] { ++calls; });
    player()->preloadSoundWithFilename("plink_08", "caf");
    EXPECT_EQ(2u, player()->sounds().size());

    // Switching off empties both the cache and the waiting blocks, so the alert's block never
    // runs.
    player()->toggleSoundPlayerOn(false);
    EXPECT_TRUE(player()->sounds().empty());
    EXPECT_TRUE(player()->completionBlocks().empty());
    NSRunLoop::mainRunLoop()->runFor(1.0);
    EXPECT_EQ(0, calls);

    SystemSoundLog::clear();
    // While switched off, plays and vibrations record nothing, cache nothing and keep no block.
    player()->playSoundWithName("plink_08", "caf", [&] { ++calls; });
    player()->playVibrateSound();
    EXPECT_TRUE(playedFiles().empty());
    EXPECT_TRUE(player()->sounds().empty());
    NSRunLoop::mainRunLoop()->runFor(1.0);
    EXPECT_EQ(0, calls);
}

TEST_F(XOVSystemSoundPlayerTest, AMemoryWarningUnloadsEverySoundAndTheNextPlayMakesItAgain)
{
    player()->playSoundWithName("plink_08", "caf");
    const SystemSoundID first = player()->soundIDForFilename("plink_08");
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
    EXPECT_TRUE(player()->sounds().empty());
    // The old identifier reports duration 0 once the warning has disposed of it.
    EXPECT_EQ(0.0, AudioServicesSoundDuration(first));   // disposed

    player()->playSoundWithName("plink_08", "caf");
    EXPECT_NE(0u, player()->soundIDForFilename("plink_08"));
    // The replay makes a new identifier, and the log holds both plays.
    EXPECT_EQ(2u, playedFiles().size());
}

TEST_F(XOVSystemSoundPlayerTest, StoppingOneSoundForgetsItAndItsBlock)
{
    int calls = 0;
    player()->playSoundWithName("plink_08", "caf", [&] { ++calls; });
    player()->playSoundWithName("lift_arrive_beep", "caf");
    const SystemSoundID plink = player()->soundIDForFilename("plink_08");
    // Stopping clears only plink_08's entry and block; lift_arrive_beep stays cached.
    player()->stopSoundWithFilename("plink_08");
    EXPECT_EQ(0u, player()->soundIDForFilename("plink_08"));
    EXPECT_FALSE(player()->completionBlockForSoundID(plink));
    EXPECT_NE(0u, player()->soundIDForFilename("lift_arrive_beep"));
    NSRunLoop::mainRunLoop()->runFor(1.0);
    EXPECT_EQ(0, calls);
}

TEST_F(XOVSystemSoundPlayerTest, ErrorLogsNameTheStatus)
{
    struct Case { OSStatus status; const char* description; };
    const std::vector<Case> cases {
        { kAudioServicesUnsupportedPropertyError, "The property is not supported." },
        { kAudioServicesBadPropertySizeError, "The size of the property data was not correct." },
        { kAudioServicesBadSpecifierSizeError, "The size of the specifier data was not correct." },
        { -1500, "An unspecified error has occurred." },
        { -1501, "System sound client message timed out." },
        { 42, "(null)" },
    };
    for (const auto& c : cases) {
        logs->clear();
        player()->logError(c.status, "Warning!");
        ASSERT_EQ(1u, logs->lines().size());
        EXPECT_EQ(NSString::format("[XOVSystemSoundPlayer] Warning! Error: (code %d) %@", c.status, c.description),
                  logs->lines().front());
    }
}

}  // namespace
