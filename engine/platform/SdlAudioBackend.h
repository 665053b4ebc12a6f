#pragma once
// The audio device through SDL2: SDL's audio thread calls back for each buffer and the mixer fills it.
// Asks for signed 16-bit stereo at 48 kHz and lets SDL convert when the device wants something else.
// Headless machines need SDL_AUDIODRIVER set ("dummy", or "disk" with SDL_DISKAUDIOFILE).

#include <cstdint>

#include "engine/audio/AudioBackend.h"

namespace engine::platform {

class SdlAudioBackend : public AudioBackend {
  public:
    // `bufferFrames`: frames per callback; smaller is quicker to respond and costs more wake-ups.
    explicit SdlAudioBackend(int bufferFrames = 1024);
    ~SdlAudioBackend() override;

    bool Start(AudioMixer& mixer) override;
    void Stop() override;
    const char* name() const override { return "SDL"; }

    // The driver SDL chose, valid while started.
    const char* driverName() const;

  private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    int bufferFrames_;
    uint32_t device_ = 0;
    AudioMixer* mixer_ = nullptr;
};

}  // namespace engine::platform
