/*
 * Gathers an engine's input changes into numbered frames while it runs. StartFrame opens a frame
 * from the engine's frame start hook, and Listen, set as Input's tap, files each change under the
 * running frame or holds it in pending_ for the next one. Stop takes back both registrations,
 * since they capture this.
 */
#include "engine/input/InputRecorder.h"

#include "engine/input/Input.h"
#include "engine/input/Screen.h"

namespace engine {

InputRecorder::InputRecorder(Engine& engine) : engine_(engine) {
    recording_.random = Random::GetState();
    hook_ = engine_.AddFrameStartHook([this](Engine::FrameTimes& times) { StartFrame(times); });
    Input::SetTap([this](const InputEvent& e) { return Listen(e); });
}

InputRecorder::~InputRecorder() {
    Stop();
}

void InputRecorder::Stop() {
    // The destructor calls Stop as well, so a second call must not clear a tap that somebody else
    // has set since.
    if (!listening_) return;
    listening_ = false;
    engine_.RemoveFrameStartHook(hook_);
    Input::SetTap({});
}

void InputRecorder::StartFrame(Engine::FrameTimes& times) {
    InputRecording::Frame f;
    f.frameSeconds = times.frameSeconds;
    f.realSeconds = times.realSeconds;
    f.screenWidth = Screen::width();
    f.screenHeight = Screen::height();
    // Changes fed between ticks go first in the new frame, ahead of those Listen appends during
    // the tick.
    f.events = std::move(pending_);
    pending_.clear();
    recording_.frames.push_back(std::move(f));
    if (frameStarted) frameStarted(frame());
}

bool InputRecorder::Listen(const InputEvent& e) {
    if (engine_.ticking() && !recording_.frames.empty())
        recording_.frames.back().events.push_back(e);
    else
        pending_.push_back(e);
    return true;
}

Vector2 InputRecorder::AddSample(Vector2 sample) {
    const Vector2 stored = InputRecording::Quantize(sample);
    if (listening_ && engine_.ticking() && !recording_.frames.empty())
        recording_.frames.back().samples.push_back(stored);
    return stored;
}

void InputRecorder::SetCheck(uint32_t check) {
    if (listening_ && !recording_.frames.empty()) recording_.frames.back().check = check;
}

void InputRecorder::AddMark(std::string text) {
    if (listening_) recording_.marks.push_back({frame(), std::move(text)});
}

}  // namespace engine
