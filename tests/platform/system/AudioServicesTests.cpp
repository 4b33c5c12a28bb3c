/*
 * Tests the system sound service with no audio device open. A sound is created from a file URL to
 * a CAF file, and each play is written to SystemSoundLog with the current date. Completion
 * callbacks fire once the sound's duration has passed on the main run loop. The tests also cover
 * disposal after Environment::resetAll, silence after a completion is removed or a sound disposed,
 * files that give no sound, and the vibrate sound.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <vector>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/AudioServices.h"
#include "platform/system/SystemSoundOutput.h"
#include "tests/support/TestSupport.h"

namespace {

class AudioServicesTest : public TrxTest {
protected:
    // A mono beep in a CAF file, `seconds` long.
    std::string writeBeep(const std::string& name, double seconds)
    {
        const auto path = (dataFolder() / (name + ".caf")).string();
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // At 8000 samples per second, 0.25 seconds is 2000 samples, so the duration read back is
        // exactly 0.25.
        std::vector<float> samples(size_t(seconds * info.samplerate));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * float(std::sin(double(i) * 0.3));
        sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
        sf_close(file);
        return "file://" + path;
    }

    // Completion callback: counts finishes in the int that clientData points to.
    static void countFinish(SystemSoundID, void* clientData) { ++*static_cast<int*>(clientData); }
};

TEST_F(AudioServicesTest, APlayedSoundIsLoggedAndFinishesAfterItsDuration)
{
    ASSERT_FALSE(SystemSoundOutput::isEnabled());   // tests never open an audio device
    const std::string url = writeBeep("plink_08", 0.25);
    SystemSoundID sound = 0;
    ASSERT_EQ(AudioServicesCreateSystemSoundID(url, &sound), kAudioServicesNoError);
    ASSERT_NE(sound, 0u);
    EXPECT_DOUBLE_EQ(AudioServicesSoundDuration(sound), 0.25);

    int finished = 0;
    ASSERT_EQ(AudioServicesAddSystemSoundCompletion(sound, nullptr, "", countFinish, &finished), kAudioServicesNoError);
    // One second passes on the run loop before playing, so the plays are logged at the start date
    // plus one second.
    NSRunLoop::mainRunLoop()->runFor(1);
    AudioServicesPlaySystemSound(sound);
    AudioServicesPlayAlertSound(sound);

    const auto log = SystemSoundLog::entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].soundID, sound);
    EXPECT_EQ(log[0].path, url.substr(7));
    EXPECT_FALSE(log[0].alert);
    EXPECT_TRUE(log[1].alert);
    EXPECT_EQ(log[0].date, startDate().dateByAddingTimeInterval(1));

    // 0.2 seconds after playing, short of the 0.25-second duration, nothing has finished. By 0.3
    // seconds both plays have reported, so the callback ran twice.
    NSRunLoop::mainRunLoop()->runFor(0.2);
    EXPECT_EQ(finished, 0);
    NSRunLoop::mainRunLoop()->runFor(0.1);
    EXPECT_EQ(finished, 2);
}

// A process that ends (or restarts) resets the service before the owners of its sounds let them go:
// their disposal still succeeds, once, and new sounds never take an old identifier.
TEST_F(AudioServicesTest, ASoundTakenAwayByAResetIsStillDisposedOfCleanly)
{
    SystemSoundID old = 0;
    ASSERT_EQ(AudioServicesCreateSystemSoundID(writeBeep("lift_arrive_beep", 0.5), &old), kAudioServicesNoError);
    Environment::resetAll();
    SystemSoundID fresh = 0;
    ASSERT_EQ(AudioServicesCreateSystemSoundID(writeBeep("plink_08", 0.5), &fresh), kAudioServicesNoError);
    // After the reset, a new sound gets an identifier different from the old one.
    EXPECT_NE(fresh, old);
    // The old sound, though taken away by the reset, disposes successfully once; a second disposal
    // is an error.
    EXPECT_EQ(AudioServicesDisposeSystemSoundID(old), kAudioServicesNoError);
    EXPECT_EQ(AudioServicesDisposeSystemSoundID(old), kAudioServicesSystemSoundUnspecifiedError);
    EXPECT_EQ(AudioServicesDisposeSystemSoundID(fresh), kAudioServicesNoError);
}

TEST_F(AudioServicesTest, ARemovedCompletionOrADisposedSoundIsSilentAfterwards)
{
    SystemSoundID sound = 0;
    ASSERT_EQ(AudioServicesCreateSystemSoundID(writeBeep("lift_arrive_beep", 0.5), &sound), kAudioServicesNoError);
    int finished = 0;
    AudioServicesAddSystemSoundCompletion(sound, NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode, countFinish, &finished);
    AudioServicesPlaySystemSound(sound);
    AudioServicesRemoveSystemSoundCompletion(sound);   // the play under way no longer reports
    // A full second passes, well past the 0.5-second duration, and still no completion arrives.
    NSRunLoop::mainRunLoop()->runFor(1);
    EXPECT_EQ(finished, 0);

    EXPECT_EQ(AudioServicesDisposeSystemSoundID(sound), kAudioServicesNoError);
    EXPECT_EQ(AudioServicesDisposeSystemSoundID(sound), kAudioServicesSystemSoundUnspecifiedError);
    // Playing a disposed sound logs nothing, so the log keeps only the first play.
    AudioServicesPlaySystemSound(sound);
    EXPECT_EQ(SystemSoundLog::entries().size(), 1u);
    EXPECT_EQ(AudioServicesAddSystemSoundCompletion(sound, nullptr, "", countFinish, &finished),
              kAudioServicesSystemSoundUnspecifiedError);
}

TEST_F(AudioServicesTest, FilesThatCannotBeHeardGiveNoIdentifier)
{
    const auto notSound = dataFolder() / "text.caf";
    FILE* f = std::fopen(notSound.c_str(), "w");
    std::fputs("not a sound", f);
    std::fclose(f);
    // The cases are a missing file, a file holding text, a non-file URL and an empty string.
    for (const std::string& url : {"file://" + (dataFolder() / "missing.caf").string(), "file://" + notSound.string(),
                                   std::string("http://example.org/beep.caf"), std::string()}) {
        SCOPED_TRACE(url);
        // Starts at 99 so the test can see that each failure sets it back to 0.
        SystemSoundID sound = 99;
        EXPECT_EQ(AudioServicesCreateSystemSoundID(url, &sound), kAudioServicesSystemSoundUnspecifiedError);
        EXPECT_EQ(sound, 0u);
    }
}

TEST_F(AudioServicesTest, TheVibrateSoundIsLoggedWithoutAFile)
{
    // The vibrate identifier needs no creation and is logged with an empty path.
    AudioServicesPlaySystemSound(kSystemSoundID_Vibrate);
    const auto log = SystemSoundLog::entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].soundID, kSystemSoundID_Vibrate);
    EXPECT_TRUE(log[0].path.empty());
}

}  // namespace
