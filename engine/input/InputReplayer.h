#pragma once
// Plays an InputRecording back into an engine: at the start of each frame it hands Tick the
// recorded times, sets the recorded screen size and applies the frame's recorded input changes;
// every other change (a window's events, a controller, anything that feeds Input) is turned away
// while it plays. The shared random generator is set to the recorded state when playing starts.
//
// The game asks it for the steering samples in the order it read them when recording, and hands it
// its check values and marks; the first thing that does not match the recording is kept as the
// divergence (the frame and what differed), and from then on the replay counts as failed. Changes
// that were fed during a frame are applied at the start of that frame.
//
// Frames past the end of the recording run with the times Tick was given and no input. The replayer
// keeps the recording it is given (moved in, not copied) and plays repeated frames out one at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/InputRecording.h"

namespace engine {

class InputReplayer {
  public:
    InputReplayer(Engine& engine, InputRecording recording);
    ~InputReplayer();
    InputReplayer(const InputReplayer&) = delete;
    InputReplayer& operator=(const InputReplayer&) = delete;

    // Holds each frame to its recorded frame time in real time, for watching in a window: the frame
    // loop waits until nextFrameDue() before it starts the next frame.
    bool pace = false;
    // With `pace`, when the next recorded frame is to start: the first frame's start plus the recorded
    // frame times played so far. Otherwise (before the first frame, and once the last has started) a
    // time that has passed.
    std::chrono::steady_clock::time_point nextFrameDue() const;

    const InputRecording& recording() const { return recording_; }
    // The number of the frame that runs or ran last (0 before the first).
    uint64_t frame() const { return frame_; }
    uint64_t frameCount() const { return frameCount_; }
    // Whether every recorded frame has been played.
    bool finished() const { return frame_ >= frameCount_; }

    // The running frame's next recorded steering sample. When it has none left the replay diverges
    // and the result is (0, 0).
    Vector2 NextSample();
    // Compares the running frame's check value with the recorded one (frames recorded without one
    // are not compared).
    void Check(uint32_t check);
    // Compares a moment of the outcome with the next recorded mark.
    void Mark(const std::string& text);
    // Ends the replay: what the recording still expected counts as a divergence. Call it once the
    // last frame has run.
    void Finish();
    // Records a divergence found elsewhere (the first one is kept).
    void Diverge(const std::string& what);

    bool diverged() const { return !divergence_.empty(); }
    // "frame N: what differed", or empty.
    const std::string& divergence() const { return divergence_; }

    // Called at the start of every recorded frame, after its input was applied, with its number.
    std::function<void(uint64_t frame)> frameStarted;

  private:
    void StartFrame(Engine::FrameTimes& times);
    void CheckFrameEnd();
    void CheckMissedMarks(uint64_t before);

    // The running frame, or null outside the recorded frames.
    const InputRecording::Frame* running() const;

    Engine& engine_;
    const InputRecording recording_;
    const uint64_t frameCount_;
    InputRecording::FrameCursor cursor_;
    uint64_t frame_ = 0;
    size_t sample_ = 0;  // next sample of the running frame
    size_t mark_ = 0;    // next recorded mark
    uint64_t hook_ = 0;
    std::string divergence_;
    std::chrono::steady_clock::time_point paceStart_{};
    double pacedSeconds_ = 0;
};

}  // namespace engine
