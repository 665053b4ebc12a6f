#pragma once
// Records a play into a file (see docs/replay.md): the engine's input, frame times and screen size
// (InputRecorder), the stick as the fire engine reads it in every physics step, a check value of the
// play every PlayState::kCheckEvery frames, the marks of the outcome (scenes opened, levels won or
// lost), and the progress file as it was at the start and is at the end. Made before the first
// scene opens; written by Finish.
//
// The fire engine gets the stick's axes as they are stored (steps of 1/4096), so the recorded play
// is exactly the one that replays.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/InputRecorder.h"

namespace engine {
class ScopedHook;
}

namespace firebrigade {

class PlayRecorder {
  public:
    PlayRecorder(engine::Engine& engine, std::filesystem::path file);
    ~PlayRecorder();
    PlayRecorder(const PlayRecorder&) = delete;
    PlayRecorder& operator=(const PlayRecorder&) = delete;

    // Prepares a recorded play of level `level` from a fresh progress: the data folder must hold no
    // progress yet (nothing is overwritten). False with the reason otherwise.
    static bool StartAtLevel(int level, std::string* error = nullptr);

    uint64_t frames() const { return recorder_.frame(); }
    const engine::InputRecording& recording() { return recorder_.recording(); }

    // Stops recording, takes the progress as it is now and writes the file. False with the reason
    // when it cannot be written.
    bool Finish(std::string* error = nullptr);

  private:
    engine::Engine& engine_;
    std::filesystem::path file_;
    engine::InputRecorder recorder_;
    std::unique_ptr<engine::ScopedHook> marks_;
};

}  // namespace firebrigade
