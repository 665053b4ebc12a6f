/*
 * Turns a stream of frame durations into an index into a constant table of quality steps. AddFrame
 * gathers durations in window_, judges a full window as slow or good, and returns true when it
 * moved the step through ChangeTo. ChangeTo drops what was gathered, so times from one step do not
 * count for the next. The trial counter trying_ and the waits in waitAbove_ outlive that reset.
 */
#include "engine/render/QualityGovernor.h"

#include <algorithm>

namespace engine::render {
namespace {
constexpr QualityStep kTable[QualityGovernor::kSteps] = {
    {true, 1024, 1.0f, "shadows, 1024 x 1024 shadow map"},
    {true, 512, 1.0f, "shadows, 512 x 512 shadow map"},
    {true, 256, 1.0f, "shadows, 256 x 256 shadow map"},
    {false, 256, 1.0f, "no shadows"},
    {false, 256, 0.75f, "no shadows, the 3D view at 3/4 resolution"},
    {false, 256, 0.5f, "no shadows, the 3D view at half resolution"},
};
}  // namespace

const QualityStep& QualityGovernor::Step(int step) {
    return kTable[std::clamp(step, 0, kSteps - 1)];
}

QualityGovernor::QualityGovernor(int fixedStep) : QualityGovernor(fixedStep, Settings{}) {}

// A fixedStep of 9 is held at 5, the last step; a negative one starts at step 0 and adapts.
QualityGovernor::QualityGovernor(int fixedStep, Settings settings)
    : settings_(settings),
      fixed_(fixedStep >= 0),
      step_(fixedStep >= 0 ? std::min(fixedStep, kSteps - 1) : 0),
      skip_(settings.warmupFrames),
      warmupLeft_(settings.warmupSeconds),
      waitAbove_(kSteps, settings.firstRetrySeconds) {}

void QualityGovernor::ChangeTo(int step) {
    step_ = step;
    skip_ = settings_.settleFrames;
    window_.clear();
    windowSum_ = 0;
    goodSeconds_ = 0;
}

// Needs a non-empty window and reorders it, so call it only when the order of frames no longer
// matters.
double QualityGovernor::WindowMiddle() {
    std::nth_element(window_.begin(), window_.begin() + window_.size() / 2, window_.end());
    return window_[window_.size() / 2];
}

bool QualityGovernor::AddFrame(double seconds) {
    if (fixed_) return false;
    if (seconds > settings_.pauseSeconds) {
        window_.clear();
        windowSum_ = 0;
        return false;
    }
    if (warmupLeft_ > 0) {
        // The warm-up: its frames, or its seconds, whichever run out first.
        warmupLeft_ -= seconds;
        if (--skip_ > 0 && warmupLeft_ > 0) return false;
        skip_ = 0;
        warmupLeft_ = 0;
        return false;
    }
    if (skip_ > 0) {
        --skip_;
        return false;
    }
    window_.push_back(seconds);
    windowSum_ += seconds;
    const int frames = static_cast<int>(window_.size());
    // With frames of 0.2 s, three frames exceed windowSeconds but the window stays open until the
    // fourth.
    if (frames < settings_.windowFrames &&
        (windowSum_ < settings_.windowSeconds || frames < settings_.minWindowFrames))
        return false;
    const double sum = windowSum_;
    int late = 0;
    for (double s : window_)
        late += s > settings_.targetSeconds * settings_.lateFactor;
    // At the default 60 Hz target the middle limit is about 21.7 ms. A frame is late above 25 ms,
    // and 4 late frames of 30 are enough.
    const bool slow = WindowMiddle() > settings_.targetSeconds * settings_.slowFactor ||
                      late > settings_.lateShare * frames;
    window_.clear();
    windowSum_ = 0;
    if (slow) {
        if (trying_ > 0) {
            // The step above was tried and is too slow: back down, and wait longer before the next try.
            trying_ = 0;
            // The entry belongs to the step being left: 10 s becomes 20, then 40, up to 320.
            double& wait = waitAbove_[step_];
            wait = std::min(wait * 2, settings_.maxRetrySeconds);
            ChangeTo(step_ + 1);
            return true;
        }
        if (step_ + 1 >= kSteps) return false;
        ChangeTo(step_ + 1);
        return true;
    }
    if (trying_ > 0) --trying_;  // a try is kept once it held for a few windows
    goodSeconds_ += sum;
    if (step_ > 0 && goodSeconds_ >= waitAbove_[step_ - 1]) {
        ChangeTo(step_ - 1);
        trying_ = settings_.tryWindows;
        return true;
    }
    return false;
}

}  // namespace engine::render
