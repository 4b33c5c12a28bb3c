#pragma once
// Where system sounds are heard: the default audio device through SDL2, mixing sounds that overlap.
// Off unless turned on, so that tests and headless runs never open a device; the window front end turns
// it on (unless the person running it asks for silence). With no audio device, or when SDL cannot open
// one, sounds stay silent and nothing fails. Environment::resetAll() turns it off and closes the device.

#include <memory>
#include <vector>

namespace SystemSoundOutput {

bool isEnabled();
void setEnabled(bool enabled);

// Samples of one decoded sound: interleaved 32-bit floats.
struct Samples {
    std::vector<float> frames;
    int channels = 1;
    int sampleRate = 44100;
};

// Starts playing the sound when output is on and a device could be opened; answers whether it does.
// Any thread.
bool play(const std::shared_ptr<const Samples>& samples);

}  // namespace SystemSoundOutput
