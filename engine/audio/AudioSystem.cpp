/*
 * Keeps the open mixer and backend in one function-local static shared by all the calls. Open
 * stores the new pair only after the backend has started, so a failed start leaves both pointers
 * null and the generation unchanged.
 */
#include "engine/audio/AudioSystem.h"

namespace engine {

namespace {
struct State {
    std::unique_ptr<AudioMixer> mixer;
    std::unique_ptr<AudioBackend> backend;
    uint64_t generation = 0;
    ~State() {
        if (backend) backend->Stop();
    }
};
State& Current() {
    static State state;
    return state;
}
}  // namespace

bool AudioSystem::Open(std::unique_ptr<AudioBackend> backend, int voiceCount) {
    Close();
    if (!backend) return false;
    State& s = Current();
    auto mixer = std::make_unique<AudioMixer>(voiceCount);
    if (!backend->Start(*mixer)) return false;
    s.mixer = std::move(mixer);
    s.backend = std::move(backend);
    ++s.generation;
    return true;
}

void AudioSystem::Close() {
    State& s = Current();
    // The backend must stop before the mixer it pulls from is freed.
    if (s.backend) s.backend->Stop();
    s.backend.reset();
    s.mixer.reset();
}

AudioMixer* AudioSystem::mixer() {
    return Current().mixer.get();
}

AudioBackend* AudioSystem::backend() {
    return Current().backend.get();
}

uint64_t AudioSystem::generation() {
    return Current().generation;
}

}  // namespace engine
