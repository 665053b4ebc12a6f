/*
 * Static access to the time of the current engine, or to one shared fallback state when no engine
 * is current, so reads and writes work either way.
 */
#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {
namespace {
TimeState& Fallback() {
    static TimeState state;
    return state;
}
}  // namespace

TimeState& Time::State() {
    Engine* e = Engine::Current();
    return e ? e->time() : Fallback();
}

float Time::frameSeconds() {
    const TimeState& t = State();
    // With a 0.02 step and a 0.016 frame, code inside a physics step gets 0.02.
    return t.inFixedStep ? t.stepSeconds : t.frameSeconds;
}
float Time::unscaledFrameSeconds() {
    return State().unscaledFrameSeconds;
}
float Time::stepSeconds() {
    return State().stepSeconds;
}
void Time::SetStepSeconds(float seconds) {
    State().stepSeconds = std::max(seconds, 0.0001f);
}
float Time::timeScale() {
    return State().timeScale;
}
void Time::SetTimeScale(float scale) {
    State().timeScale = std::max(scale, 0.0f);
}
float Time::time() {
    // Kept as double and narrowed only here: near 131072 seconds a float moves in steps of about
    // 0.016.
    return static_cast<float>(State().time);
}
float Time::unscaledTime() {
    return static_cast<float>(State().unscaledTime);
}
float Time::realSeconds() {
    return static_cast<float>(State().realSeconds);
}
uint64_t Time::frameCount() {
    return State().frameCount;
}
int Time::targetFrameRate() {
    return State().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    State().targetFrameRate = fps;
}

}  // namespace engine
