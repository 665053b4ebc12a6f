/*
 * Feeds a recorded run back into the engine and notes where the new run first departs from it. A
 * frame start hook overwrites the frame times, screen size and input with the recorded ones; the
 * game then draws its steering through NextSample and reports its state and moments through Check
 * and Mark. These share the frame number, the sample position and the next expected mark, and a
 * mismatch in any goes to Diverge. Finish is called at the end, as no later frame start checks the
 * last frame.
 */
#include "engine/input/InputReplayer.h"

#include <fmt/format.h>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"

namespace engine {

// cursor_ keeps a pointer to the frames, so it is built from the member recording_, not from the
// parameter, which has been moved from.
InputReplayer::InputReplayer(Engine& engine, InputRecording recording)
    : engine_(engine),
      recording_(std::move(recording)),
      frameCount_(recording_.FrameCount()),
      cursor_(recording_.frames) {
    Random::SetState(recording_.random);
    hook_ = engine_.AddFrameStartHook([this](Engine::FrameTimes& times) { StartFrame(times); });
    Input::SetTap([](const InputEvent&) { return false; });
}

InputReplayer::~InputReplayer() {
    // The hook captures `this`, so it must not outlive the replayer.
    engine_.RemoveFrameStartHook(hook_);
    Input::SetTap({});
}

const InputRecording::Frame* InputReplayer::running() const {
    return frame_ > 0 && frame_ <= frameCount_ ? &cursor_.frame() : nullptr;
}

void InputReplayer::StartFrame(Engine::FrameTimes& times) {
    // Comes before the frame number and cursor move on, since it compares the samples read with
    // those of the frame just ended.
    if (running()) CheckFrameEnd();
    ++frame_;
    CheckMissedMarks(frame_);
    if (frame_ > frameCount_ || !cursor_.Next()) return;
    const InputRecording::Frame& f = cursor_.frame();
    times.frameSeconds = f.frameSeconds;
    times.realSeconds = f.realSeconds;
    Screen::SetSize(f.screenWidth, f.screenHeight);
    for (const InputEvent& e : f.events)
        Input::Apply(e);
    sample_ = 0;
    if (pace) {
        if (frame_ == 1) paceStart_ = std::chrono::steady_clock::now();
        // Includes the frame now starting, so the sum is when the next one is due: in frame 3 at
        // 1/60 s each, 0.05 s after the start.
        pacedSeconds_ += f.frameSeconds;
    }
    if (frameStarted) frameStarted(frame_);
}

std::chrono::steady_clock::time_point InputReplayer::nextFrameDue() const {
    if (!pace || frame_ == 0 || frame_ >= frameCount_) return {};
    return paceStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(pacedSeconds_));
}

void InputReplayer::CheckFrameEnd() {
    const auto& samples = running()->samples;
    if (sample_ < samples.size())
        Diverge(fmt::format("frame {}: the game read the stick {} times, the recording has {} samples",
                            frame_, sample_, samples.size()));
}

void InputReplayer::CheckMissedMarks(uint64_t before) {
    if (mark_ < recording_.marks.size() && recording_.marks[mark_].frame < before) {
        const auto& m = recording_.marks[mark_];
        Diverge(fmt::format("frame {}: the recording has '{}' here, this run did not get there", m.frame,
                            m.text));
    }
}

Vector2 InputReplayer::NextSample() {
    if (!running()) return {0, 0};
    const auto& samples = running()->samples;
    if (sample_ >= samples.size()) {
        Diverge(
            fmt::format("frame {}: the game read the stick more often than the recording has samples "
                        "({})",
                        frame_, samples.size()));
        return {0, 0};
    }
    return samples[sample_++];
}

void InputReplayer::Check(uint32_t check) {
    if (!running()) return;
    const auto& recorded = running()->check;
    if (recorded && *recorded != check)
        Diverge(
            fmt::format("frame {}: the game's state differs from the recording's (check {:08x}, "
                        "recorded {:08x})",
                        frame_, check, *recorded));
}

void InputReplayer::Mark(const std::string& text) {
    // Past the end, frame_ exceeds the count; with 100 frames, a mark made at 101 is compared as
    // frame 100.
    const uint64_t now = std::min<uint64_t>(frame_, frameCount_);
    if (mark_ < recording_.marks.size()) {
        const auto& m = recording_.marks[mark_];
        if (m.frame == now && m.text == text) {
            ++mark_;
            return;
        }
        Diverge(fmt::format("frame {}: this run has '{}', the recording has '{}' at frame {}", now, text,
                            m.text, m.frame));
        return;
    }
    Diverge(fmt::format("frame {}: this run has '{}', which the recording does not have", now, text));
}

void InputReplayer::Finish() {
    if (running()) CheckFrameEnd();
    // The highest bound makes a mark still waiting count as missed, even one in the last frame.
    CheckMissedMarks(std::numeric_limits<uint64_t>::max());
}

void InputReplayer::Diverge(const std::string& what) {
    // Only the first difference is kept, as later ones may just follow from it.
    if (divergence_.empty()) divergence_ = what;
}

}  // namespace engine
