#pragma once
// A backend without a device: mixing happens when the owner asks for it, into a buffer it can read.
// Tests and headless tools use it to hear what the game plays.

#include <cstdint>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class NullAudioBackend : public AudioBackend {
  public:
    bool Start(AudioMixer& mixer) override;
    void Stop() override;
    const char* name() const override { return "null"; }

    // Mixes `frames` stereo frames and appends them to samples(); does nothing when not started.
    void Render(int frames);
    // Interleaved left/right samples rendered so far.
    const std::vector<int16_t>& samples() const { return samples_; }
    void Clear() { samples_.clear(); }

  private:
    AudioMixer* mixer_ = nullptr;
    std::vector<int16_t> samples_;
};

}  // namespace engine
