/*
 * Plays the mixer's output through an SDL audio device. Start opens the device and unpauses it;
 * SDL then calls Callback for each buffer, which has the mixer fill it, until Stop closes the
 * device. A nonzero device_ marks the backend as started.
 */
#include "engine/platform/SdlAudioBackend.h"

#include <SDL.h>
#include <fmt/format.h>

#include <memory>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/platform/AudioDevice.h"

namespace engine::platform {

SdlAudioBackend::SdlAudioBackend(int bufferFrames) : bufferFrames_(bufferFrames > 0 ? bufferFrames : 1024) {}

SdlAudioBackend::~SdlAudioBackend() {
    Stop();
}

void SdlAudioBackend::Callback(void* self, uint8_t* stream, int bytes) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    // Mix counts in frames, not bytes: a stereo 16-bit frame takes 4 bytes, so 4096 bytes are 1024
    // frames.
    backend->mixer_->Mix(reinterpret_cast<int16_t*>(stream),
                         bytes / static_cast<int>(sizeof(int16_t) * AudioMixer::kChannels));
}

bool SdlAudioBackend::Start(AudioMixer& mixer) {
    // Starting again while open keeps the first mixer.
    if (device_ != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(fmt::format("audio: SDL audio cannot start ({}); playing silently", SDL_GetError()));
        return false;
    }
    // Set before the device opens, because Callback uses it without a check.
    mixer_ = &mixer;
    SDL_AudioSpec want{};
    want.freq = AudioMixer::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = AudioMixer::kChannels;
    want.samples = static_cast<Uint16>(bufferFrames_);
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log::Warning(fmt::format("audio: no audio device ({}); playing silently", SDL_GetError()));
        // SDL counts subsystem initialisations, so a failed start gives back its own.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixer_ = nullptr;
        return false;
    }
    // SDL opens devices paused; callbacks begin here.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioBackend::Stop() {
    // Lets the destructor follow an explicit Stop without quitting the subsystem twice.
    if (device_ == 0) return;
    // Closing waits for a running callback to return, so the mixer is free afterwards.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    mixer_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* SdlAudioBackend::driverName() const {
    return device_ != 0 ? SDL_GetCurrentAudioDriver() : nullptr;
}

bool OpenAudioDevice() {
    return AudioSystem::Open(std::make_unique<SdlAudioBackend>());
}

}  // namespace engine::platform
