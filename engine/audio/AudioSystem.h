#pragma once
// The process's audio output: one mixer and the backend that pulls from it. Audio outlives scenes, so
// it is opened once (the app at start-up, a test around its cases) rather than per scene. While it is
// closed, sources play nothing and report that nothing is playing.

#include <cstdint>
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioSystem {
  public:
    // Closes what is open, then starts `backend` on a fresh mixer. On failure nothing is open.
    static bool Open(std::unique_ptr<AudioBackend> backend, int voiceCount = 64);
    static void Close();
    static bool IsOpen() { return mixer() != nullptr; }

    static AudioMixer* mixer();
    static AudioBackend* backend();
    // Counts openings, so that a voice can tell that it belonged to a mixer that is gone.
    static uint64_t generation();
};

}  // namespace engine
