/*
 * Plays system sounds on the default audio device through SDL2, mixing any that overlap. play
 * converts each sound to the device's format and appends it as a voice; SDL's audio thread calls
 * mix, which sums the voices into each buffer and drops finished ones. One Output holds the device
 * and the voices, under one mutex that callers and the callback share. The first play after
 * setEnabled(true) opens the device, and setEnabled(false) closes it.
 */
#include "platform/system/SystemSoundOutput.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSLog.h"
#include "platform/system/SDLLibrary.h"

namespace SystemSoundOutput {
namespace {

// SDL's functions; reached only once openLocked found the library.
const SDLLibrary& sdl() { return *SDLLibrary::shared(); }

// One sound being heard: its samples converted to the device's format, and how far it has got.
struct Voice {
    std::vector<float> frames;
    size_t position = 0;
};

struct Output {
    std::mutex mutex;   // guards everything below; the audio callback takes it too
    bool enabled = false;
    bool failed = false;   // SDL had no device for us: stay silent until turned off and on again
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
    std::vector<Voice> voices;
};

Output& output()
{
    static Output o;
    return o;
}

// SDL's audio callback, on its own thread; length is in bytes. For a buffer of 1024 stereo float
// frames it is 8192, so count is 2048 floats. A voice with 3000 floats left adds 2048 now and its
// last 952 next time, and is then erased.
void mix(void*, Uint8* stream, int length)
{
    Output& o = output();
    float* out = reinterpret_cast<float*>(stream);
    const size_t count = size_t(length) / sizeof(float);
    // Silence first, so a buffer with no voices plays nothing.
    std::fill(out, out + count, 0.0f);
    std::lock_guard lock(o.mutex);
    for (Voice& v : o.voices) {
        const size_t n = std::min(count, v.frames.size() - v.position);
        // Clamped per sample, so overlapping sounds stay within -1 to 1.
        for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i] + v.frames[v.position + i], -1.0f, 1.0f);
        v.position += n;
    }
    std::erase_if(o.voices, [](const Voice& v) { return v.position >= v.frames.size(); });
}

// The caller holds o.mutex. It is released around the SDL calls and held again on return.
void closeLocked(Output& o)
{
    if (o.device != 0) {
        const SDL_AudioDeviceID device = o.device;
        o.device = 0;
        o.voices.clear();
        // SDL_CloseAudioDevice waits for the callback, which takes the mutex: release it meanwhile.
        o.mutex.unlock();
        sdl().SDL_CloseAudioDevice(device);
        sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        o.mutex.lock();
    }
}

// The caller holds o.mutex. Answers whether a device is open. Each failure logs, quits the audio
// subsystem if it was started, and sets failed, so later plays return at once.
bool openLocked(Output& o)
{
    if (o.device != 0) return true;
    if (o.failed) return false;
    std::string why;
    if (!SDLLibrary::shared(&why)) {
        NSLog("Sound output unavailable: %s", why);
        o.failed = true;
        return false;
    }
    if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        NSLog("Sound output unavailable: %s", sdl().SDL_GetError());
        o.failed = true;
        return false;
    }
    if (sdl().SDL_GetNumAudioDevices(0) <= 0) {
        NSLog("Sound output unavailable: no audio device");
        sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        o.failed = true;
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = mix;
    // With no changes allowed, SDL converts to the requested float layout itself, so mix can treat
    // the stream as floats. o.spec gives convert its target rate and channels.
    o.device = sdl().SDL_OpenAudioDevice(nullptr, 0, &wanted, &o.spec, 0);
    if (o.device == 0) {
        NSLog("Sound output unavailable: %s", sdl().SDL_GetError());
        sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        o.failed = true;
        return false;
    }
    sdl().SDL_PauseAudioDevice(o.device, 0);
    return true;
}

// The sound in the device's format (SDL converts channels and rate).
std::vector<float> convert(const Samples& s, const SDL_AudioSpec& spec)
{
    std::vector<float> result;
    SDL_AudioStream* stream =
        sdl().SDL_NewAudioStream(AUDIO_F32SYS, Uint8(s.channels), s.sampleRate, AUDIO_F32SYS, spec.channels, spec.freq);
    if (!stream) return result;
    if (sdl().SDL_AudioStreamPut(stream, s.frames.data(), int(s.frames.size() * sizeof(float))) == 0 &&
        sdl().SDL_AudioStreamFlush(stream) == 0) {
        // Flushing releases the stream's last buffered samples, so Available counts the whole
        // sound. The final resize keeps only what Get returned, or nothing on error.
        result.resize(size_t(sdl().SDL_AudioStreamAvailable(stream)) / sizeof(float));
        const int got = sdl().SDL_AudioStreamGet(stream, result.data(), int(result.size() * sizeof(float)));
        result.resize(got > 0 ? size_t(got) / sizeof(float) : 0);
    }
    sdl().SDL_FreeAudioStream(stream);
    return result;
}

void registerReset()
{
    static std::once_flag once;
    // Registered once. A reset turns output off, which closes any open device.
    std::call_once(once, [] { Environment::registerReset("SystemSoundOutput", [] { setEnabled(false); }); });
}

}  // namespace

bool isEnabled()
{
    Output& o = output();
    std::lock_guard lock(o.mutex);
    return o.enabled;
}

void setEnabled(bool enabled)
{
    registerReset();
    Output& o = output();
    std::lock_guard lock(o.mutex);
    o.enabled = enabled;
    // Any call clears failed, so turning output off and on again retries opening the device.
    o.failed = false;
    if (!enabled) closeLocked(o);
}

bool play(const std::shared_ptr<const Samples>& samples)
{
    if (!samples || samples->frames.empty() || samples->channels < 1) return false;
    Output& o = output();
    std::lock_guard lock(o.mutex);
    // The device is opened here, on the first play while enabled, not in setEnabled.
    if (!o.enabled || !openLocked(o)) return false;
    Voice voice;
    voice.frames = convert(*samples, o.spec);
    if (voice.frames.empty()) return false;
    o.voices.push_back(std::move(voice));
    return true;
}

}  // namespace SystemSoundOutput
