#pragma once
// System sounds, in the platform's C form: an identifier made from a sound file of the bundle, played
// and disposed, with an optional callback when a sound has finished.
//
// Files are decoded with libsndfile when the identifier is made (CAF, WAV, AIFF, FLAC, Ogg...). Every
// play is written to the played-sounds log (SystemSoundLog below), which is what tests read; the sound
// is heard only when the sound output is on (SystemSoundOutput.h) and an audio device exists.
// A sound "finishes" its duration after it started, on the stand-in's clock, whether heard or not, so
// completion callbacks come on the run loop they were registered with, in time order with its timers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"

class NSRunLoop;

using SystemSoundID = uint32_t;
using OSStatus = int32_t;
using AudioServicesSystemSoundCompletionProc = void (*)(SystemSoundID soundID, void* clientData);

namespace AudioServicesDetail {
constexpr OSStatus fourCharCode(const char (&code)[5])
{
    return OSStatus((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                    (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}
}  // namespace AudioServicesDetail

// The vibrate "sound": played, it is logged and heard as nothing.
inline constexpr SystemSoundID kSystemSoundID_Vibrate = 0x00000FFF;

inline constexpr OSStatus kAudioServicesNoError = 0;
inline constexpr OSStatus kAudioServicesUnsupportedPropertyError = AudioServicesDetail::fourCharCode("pty?");
inline constexpr OSStatus kAudioServicesBadPropertySizeError = AudioServicesDetail::fourCharCode("!siz");
inline constexpr OSStatus kAudioServicesBadSpecifierSizeError = AudioServicesDetail::fourCharCode("!spc");
inline constexpr OSStatus kAudioServicesSystemSoundUnspecifiedError = -1500;
inline constexpr OSStatus kAudioServicesSystemSoundClientTimedOutError = -1501;

// Makes an identifier for the sound file at `fileURL` ("file://" and an absolute path, as
// NSBundle::URLForResource gives it). On success *outSoundID is non-zero and the result is
// kAudioServicesNoError; a file that is missing or cannot be decoded gives
// kAudioServicesSystemSoundUnspecifiedError and leaves *outSoundID at 0.
OSStatus AudioServicesCreateSystemSoundID(const std::string& fileURL, SystemSoundID* outSoundID);
// Forgets the identifier and its completion callback. Unknown identifiers give
// kAudioServicesSystemSoundUnspecifiedError.
OSStatus AudioServicesDisposeSystemSoundID(SystemSoundID soundID);

// Plays the sound (an alert sound may also vibrate; here the log tells them apart). Unknown
// identifiers play nothing and are not logged.
void AudioServicesPlaySystemSound(SystemSoundID soundID);
void AudioServicesPlayAlertSound(SystemSoundID soundID);

// Calls `proc(soundID, clientData)` on `runLoop` (null: the main run loop) in `mode` (empty: the
// default mode) each time a play of the sound has finished, until removed. One callback per sound; a
// second registration replaces the first. Unknown identifiers give kAudioServicesSystemSoundUnspecifiedError.
OSStatus AudioServicesAddSystemSoundCompletion(SystemSoundID soundID, const std::shared_ptr<NSRunLoop>& runLoop,
                                               const std::string& mode, AudioServicesSystemSoundCompletionProc proc,
                                               void* clientData);
// A finish already under way when the callback is removed no longer calls it.
void AudioServicesRemoveSystemSoundCompletion(SystemSoundID soundID);

// The length of the decoded sound in seconds; 0 for an unknown identifier.
double AudioServicesSoundDuration(SystemSoundID soundID);

// What was played, in order, for tests and for a person looking at a headless run. Holds the last
// 1000 plays; emptied by Environment::resetAll().
namespace SystemSoundLog {

struct Entry {
    SystemSoundID soundID = 0;
    std::string path;     // the sound file; empty for the vibrate sound
    bool alert = false;   // played as an alert sound
    NSDate date;          // when it started, on the stand-in's clock
};

std::vector<Entry> entries();
void clear();

}  // namespace SystemSoundLog
