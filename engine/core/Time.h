#pragma once
// Time as the running frame sees it. Read through the static accessors, which look at the engine
// that is ticking (Engine::Current()).

#include <cstdint>

namespace engine {

struct TimeState {
    float frameSeconds = 0;          // scaled frame time (clamped to maxFrameSeconds first)
    float unscaledFrameSeconds = 0;  // frame time as given
    float stepSeconds = 0.02f;       // physics step length
    float timeScale = 1;             // 0 stops physics steps and scaled waits
    float maxFrameSeconds = 1.0f / 3.0f;
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // unscaled seconds since start
    double realSeconds = 0;
    double fixedTime = 0;  // scaled time of the last physics step
    double fixedAccumulator = 0;
    uint64_t frameCount = 0;
    int targetFrameRate = -1;  // -1: as fast as the platform allows
    bool inFixedStep = false;
};

class Time {
  public:
    // Inside a physics step this is the step length, elsewhere the scaled frame time.
    static float frameSeconds();
    static float unscaledFrameSeconds();
    static float stepSeconds();
    static void SetStepSeconds(float seconds);
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values count as 0
    static float time();
    static float unscaledTime();
    static float realSeconds();
    static uint64_t frameCount();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    static TimeState& State();  // of the current engine
};

}  // namespace engine
