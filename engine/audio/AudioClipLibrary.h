#pragma once
// The game's sound effects, synthesised in code so that no sound file has to ship:
//   "EngineRunning"  a low engine rumble, 1 s, made to loop without a seam
//   "FireFighting"   the hiss of a hose, 1 s, made to loop without a seam
//   "DoorKick"       a dull thump
//   "WoodChop"       a sharp knock on wood
//   "GlassKick"      breaking glass
// All are mono, 48 kHz, 16-bit, and the same on every machine (their noise has fixed seeds).

#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioClipLibrary {
  public:
    static constexpr int kSampleRate = 48000;

    // The clip of that name, made on first use and kept for the life of the process; null for other names.
    // Main thread only.
    static const AudioClip* Get(std::string_view name);
    // A fresh copy, not kept.
    static std::unique_ptr<AudioClip> Synthesize(std::string_view name);
    static const std::vector<std::string_view>& Names();
};

}  // namespace engine
