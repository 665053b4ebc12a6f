#pragma once
// Plays a recorded play (PlayRecorder, docs/replay.md) back: the recorded input, frame times and
// screen size go to the engine (InputReplayer), the recorded stick goes to the fire engine in every
// physics step (and to the stick, so that it shows what drives), and nothing else drives: no
// autopilot is attached, device input is turned away. It compares the play's check values and marks
// with the recording's as they come, and the progress file with the recorded one at the end; the
// first difference is the divergence. Made before the first scene opens.

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/InputReplayer.h"

namespace engine {
class ScopedHook;
}

namespace firebrigade {

class PlayReplayer {
  public:
    // Keeps `recording` (move it in: a long play is not copied).
    PlayReplayer(engine::Engine& engine, engine::InputRecording recording);
    ~PlayReplayer();
    PlayReplayer(const PlayReplayer&) = delete;
    PlayReplayer& operator=(const PlayReplayer&) = delete;

    // Puts the recorded start progress into the data folder. A folder without progress gets it; a
    // folder that holds the same is fine; one that holds other progress is left alone and refused,
    // with the reason in `error`.
    static bool PrepareDataFolder(const engine::InputRecording& recording, std::string* error = nullptr);
    // Empty when the content folder is the one the play was recorded with, otherwise a warning.
    static std::string ContentWarning(const engine::InputRecording& recording);

    engine::InputReplayer& replayer() { return replayer_; }
    uint64_t frameCount() const { return replayer_.frameCount(); }
    bool diverged() const { return replayer_.diverged(); }
    const std::string& divergence() const { return replayer_.divergence(); }

    // After the last recorded frame: compares what is left to compare (marks still expected, the
    // progress file). True when the play had the recorded outcome.
    bool Finish();

  private:
    engine::Engine& engine_;
    engine::InputReplayer replayer_;
    std::unique_ptr<engine::ScopedHook> marks_;
};

}  // namespace firebrigade
