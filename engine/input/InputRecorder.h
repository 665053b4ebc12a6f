#pragma once
// Records a run of an engine into an InputRecording while it runs: per frame, the times Tick was
// given, the screen size and every input change (whatever fed it: the window, a test, a program
// that drives the game by pointer events), and whatever the game adds (steering samples, checks,
// marks). The shared random generator's state is taken when recording starts.
//
// A change fed between two frames belongs to the frame that comes next, a change fed during a frame
// (Engine::ticking) to that frame. Frames count from 1 from the frame after recording starts.
// Recording ends with Stop or when the recorder goes; one recorder or replayer at a time (it holds
// the input tap).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/InputRecording.h"

namespace engine {

class InputRecorder {
  public:
    explicit InputRecorder(Engine& engine);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    InputRecording& recording() { return recording_; }
    // The number of the frame that runs or ran last (0 before the first).
    uint64_t frame() const { return recording_.frames.size(); }

    // Adds a steering sample to the running frame and returns it as stored (InputRecording::Quantize),
    // which is what the game must use. Outside a frame nothing is recorded and the sample is
    // returned as stored all the same.
    Vector2 AddSample(Vector2 sample);
    // Sets the running frame's check value.
    void SetCheck(uint32_t check);
    // Notes a moment of the outcome at the current frame.
    void AddMark(std::string text);

    // Called at the start of every recorded frame, once the frame is open, with its number.
    std::function<void(uint64_t frame)> frameStarted;

    // Stops listening: later frames and changes are not recorded.
    void Stop();

  private:
    void StartFrame(Engine::FrameTimes& times);
    bool Listen(const InputEvent& e);

    Engine& engine_;
    InputRecording recording_;
    std::vector<InputEvent> pending_;  // fed since the last frame ended
    uint64_t hook_ = 0;
    bool listening_ = true;
};

}  // namespace engine
