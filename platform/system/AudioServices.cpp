/*
 * Keeps one registry of sounds, guarded by a single mutex, each decoded with libsndfile when its
 * identifier is made and keyed by identifiers that only ever increase. A play looks the sound up
 * and logs it under the lock, then, with the lock released, hands the samples to the sound output.
 * If a completion is registered, the play also schedules a call on that completion's run loop
 * after the sound's duration. That delayed call looks the sound up again and compares generations,
 * so a removal, replacement, dispose or reset in the meantime cancels it. An environment reset
 * empties the sounds and the log but keeps the reset identifiers disposable.
 */
#include "platform/system/AudioServices.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <mutex>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSLog.h"
#include "platform/system/SndfileLibrary.h"
#include "platform/system/SystemSoundOutput.h"

namespace {

constexpr size_t kLogLimit = 1000;
// One past kSystemSoundID_Vibrate, so no made identifier can equal the vibrate sound.
constexpr SystemSoundID kFirstSoundID = 0x1000;   // above the vibrate sound

struct Completion {
    std::weak_ptr<NSRunLoop> runLoop;
    std::string mode;
    AudioServicesSystemSoundCompletionProc proc = nullptr;
    void* clientData = nullptr;
    uint64_t generation = 0;   // tells a pending finish whether it still belongs to this registration
};

struct Sound {
    std::string path;
    std::shared_ptr<const SystemSoundOutput::Samples> samples;
    double duration = 0;
    std::optional<Completion> completion;
};

struct Registry {
    std::mutex mutex;
    std::map<SystemSoundID, Sound> sounds;
    // Sounds a reset took away while their owners still held them: disposing one of them succeeds once.
    // Identifiers are never issued twice in a process, so none of these can name a newer sound.
    std::set<SystemSoundID> releasedByReset;
    SystemSoundID nextID = kFirstSoundID;
    uint64_t nextGeneration = 1;
    std::deque<SystemSoundLog::Entry> log;
};

// The reset hook is registered once, on the first call, and captures the same static registry
// every later call returns.
Registry& registry()
{
    static Registry r;
    static std::once_flag once;
    std::call_once(once, [] {
        Environment::registerReset("AudioServices", [] {
            std::lock_guard lock(r.mutex);
            // nextID and nextGeneration are left untouched, so identifiers made after a reset keep
            // rising past every earlier one.
            for (const auto& [id, sound] : r.sounds) r.releasedByReset.insert(id);
            r.sounds.clear();
            r.log.clear();
        });
    });
    return r;
}

std::optional<std::string> pathFromFileURL(const std::string& url)
{
    constexpr std::string_view scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string path = url.substr(scheme.size());
    constexpr std::string_view localhost = "localhost/";
    if (path.compare(0, localhost.size(), localhost) == 0) path.erase(0, localhost.size() - 1);
    if (path.empty() || path[0] != '/') return std::nullopt;
    return path;
}

// Null when libsndfile is unavailable (the reason is logged only once per process), when the file
// cannot be opened, or when it reports no channels or no sample rate. A valid file with no frames
// gives empty samples and a duration of 0.
std::shared_ptr<SystemSoundOutput::Samples> decode(const std::string& path)
{
    std::string why;
    const SndfileLibrary* sndfile = SndfileLibrary::shared(&why);
    if (!sndfile) {
        static std::once_flag logged;
        std::call_once(logged, [&] { NSLog("AudioServices: sounds cannot be read: %s", why); });
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sndfile->sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return nullptr;
    auto samples = std::make_shared<SystemSoundOutput::Samples>();
    samples->channels = info.channels;
    samples->sampleRate = info.samplerate;
    if (info.channels > 0 && info.frames > 0) {
        samples->frames.resize(size_t(info.frames) * size_t(info.channels));
        const sf_count_t read = sndfile->sf_readf_float(file, samples->frames.data(), info.frames);
        // Shrinks to the frames actually read; a negative count from sf_readf_float is taken as 0.
        samples->frames.resize(size_t(std::max<sf_count_t>(read, 0)) * size_t(info.channels));
    }
    sndfile->sf_close(file);
    if (samples->channels < 1 || samples->sampleRate < 1) return nullptr;
    return samples;
}

// Copies what it needs under the lock so that the output and the scheduling run unlocked. The
// vibrate sound skips the lookup, so it is logged with an empty path, no samples and no
// completion. An unknown identifier returns before anything is logged.
void play(SystemSoundID soundID, bool alert)
{
    Registry& r = registry();
    std::shared_ptr<const SystemSoundOutput::Samples> samples;
    std::optional<Completion> completion;
    double duration = 0;
    {
        std::lock_guard lock(r.mutex);
        SystemSoundLog::Entry entry{soundID, {}, alert, Clock::now()};
        if (soundID != kSystemSoundID_Vibrate) {
            auto it = r.sounds.find(soundID);
            if (it == r.sounds.end()) return;
            entry.path = it->second.path;
            samples = it->second.samples;
            completion = it->second.completion;
            duration = it->second.duration;
        }
        r.log.push_back(std::move(entry));
        while (r.log.size() > kLogLimit) r.log.pop_front();
    }
    if (samples) SystemSoundOutput::play(samples);
    if (!completion) return;
    // A run loop that no longer exists gets no callback for this play.
    auto loop = completion->runLoop.lock();
    if (!loop) return;
    const uint64_t generation = completion->generation;
    loop->performAfterDelay(
        duration,
        [soundID, generation] {
            AudioServicesSystemSoundCompletionProc proc = nullptr;
            void* clientData = nullptr;
            {
                Registry& reg = registry();
                std::lock_guard lock(reg.mutex);
                auto it = reg.sounds.find(soundID);
                if (it == reg.sounds.end() || !it->second.completion ||
                    it->second.completion->generation != generation)
                    return;
                proc = it->second.completion->proc;
                clientData = it->second.completion->clientData;
            }
            // Called after the lock is released, so the callback may call these functions again
            // without deadlocking on the registry mutex.
            proc(soundID, clientData);
        },
        completion->mode);
}

}  // namespace

OSStatus AudioServicesCreateSystemSoundID(const std::string& fileURL, SystemSoundID* outSoundID)
{
    // A null out pointer is reported as a bad property size.
    if (!outSoundID) return kAudioServicesBadPropertySizeError;
    *outSoundID = 0;
    const auto path = pathFromFileURL(fileURL);
    if (!path) return kAudioServicesSystemSoundUnspecifiedError;
    auto samples = decode(*path);
    if (!samples) return kAudioServicesSystemSoundUnspecifiedError;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Sound sound;
    sound.path = *path;
    // Frames are samples divided by channels, with integer division: 88200 samples over 2 channels
    // at 44100 Hz give 44100 frames, which is 1.0 second.
    sound.duration = double(samples->frames.size() / size_t(samples->channels)) / samples->sampleRate;
    sound.samples = std::move(samples);
    const SystemSoundID id = r.nextID++;
    r.sounds.emplace(id, std::move(sound));
    *outSoundID = id;
    return kAudioServicesNoError;
}

OSStatus AudioServicesDisposeSystemSoundID(SystemSoundID soundID)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The live sounds are tried first and the reset set only if that fails, so each identifier
    // taken by a reset can be disposed once; a second dispose fails.
    if (r.sounds.erase(soundID) || r.releasedByReset.erase(soundID)) return kAudioServicesNoError;
    return kAudioServicesSystemSoundUnspecifiedError;
}

void AudioServicesPlaySystemSound(SystemSoundID soundID)
{
    play(soundID, false);
}

void AudioServicesPlayAlertSound(SystemSoundID soundID)
{
    play(soundID, true);
}

OSStatus AudioServicesAddSystemSoundCompletion(SystemSoundID soundID, const std::shared_ptr<NSRunLoop>& runLoop,
                                               const std::string& mode, AudioServicesSystemSoundCompletionProc proc,
                                               void* clientData)
{
    if (!proc) return kAudioServicesSystemSoundUnspecifiedError;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.sounds.find(soundID);
    if (it == r.sounds.end()) return kAudioServicesSystemSoundUnspecifiedError;
    Completion c;
    c.runLoop = runLoop ? runLoop : NSRunLoop::mainRunLoop();
    c.mode = mode.empty() ? std::string(NSDefaultRunLoopMode) : mode;
    c.proc = proc;
    c.clientData = clientData;
    // A fresh generation per registration makes a finish scheduled under an earlier registration
    // find a mismatch and call nothing.
    c.generation = r.nextGeneration++;
    it->second.completion = std::move(c);
    return kAudioServicesNoError;
}

void AudioServicesRemoveSystemSoundCompletion(SystemSoundID soundID)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.sounds.find(soundID);
    // With the completion gone, a finish already scheduled finds none and returns.
    if (it != r.sounds.end()) it->second.completion.reset();
}

double AudioServicesSoundDuration(SystemSoundID soundID)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.sounds.find(soundID);
    return it == r.sounds.end() ? 0 : it->second.duration;
}

namespace SystemSoundLog {

std::vector<Entry> entries()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A copy, so callers read it without holding the lock.
    return {r.log.begin(), r.log.end()};
}

void clear()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.log.clear();
}

}  // namespace SystemSoundLog
