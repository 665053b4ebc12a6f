/*
 * Borrows a mixer from Start to Stop; each Render lengthens the sample buffer and has the mixer
 * fill the new tail, 480 frames adding 960 samples.
 */
#include "engine/audio/NullAudioBackend.h"

#include "engine/audio/AudioMixer.h"

namespace engine {

bool NullAudioBackend::Start(AudioMixer& mixer) {
    mixer_ = &mixer;
    return true;
}

void NullAudioBackend::Stop() {
    mixer_ = nullptr;
}

void NullAudioBackend::Render(int frames) {
    if (!mixer_ || frames <= 0) return;
    const size_t at = samples_.size();
    samples_.resize(at + static_cast<size_t>(frames) * AudioMixer::kChannels);
    mixer_->Mix(samples_.data() + at, frames);
}

}  // namespace engine
