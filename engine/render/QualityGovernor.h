#pragma once
// Holds a real-time run's frame rate on a slow device by stepping the drawing's quality down, and
// back up once the device shows it can afford more. The steps, best first:
//
//   0  shadows, 1024 x 1024 shadow map   (the desktop's picture)
//   1  shadows,  512 x  512 shadow map   (softer, blockier shadow edges; a quarter of the shadow pass's fill)
//   2  shadows,  256 x  256 shadow map   (coarse shadows; a sixteenth of the fill)
//   3  no shadows                        (no shadow pass at all: its draw calls go too)
//   4  no shadows, the 3D view at 3/4 of the screen's width and height, stretched (56 % of its pixels)
//   5  no shadows, the 3D view at half the width and height (a quarter of its pixels)
//
// The GUI is drawn at the screen's full resolution at every step.
//
// It reads only the time between frames, in windows of half a second (or 30 frames, whichever comes
// first). A window is slow when its middle frame time is well above the target, or when more than a
// tenth of its frames missed a display frame (on a display that shows 60 frames a second, a device a
// little too slow shows most frames on time and the others a frame late): a slow window steps down
// at once. A step up is tried after a while of good frames; if that step is slow again it is left at
// once, and the next try waits twice as long (a device that cannot afford a step does not flicker
// between two). Frames during the first moments, right after a change and after a pause (a hidden
// page) are not measured.
//
//   engine::render::QualityGovernor quality;            // or QualityGovernor(2): a fixed step
//   if (quality.AddFrame(realSeconds)) UseShadows(QualityGovernor::Step(quality.step()));

#include <vector>

namespace engine::render {

struct QualityStep {
    bool shadows;
    int shadowMapSize;
    float resolutionScale;  // of the 3D view's width and height (render::RendererOptions)
    const char* description;
};

class QualityGovernor {
  public:
    static constexpr int kSteps = 6;
    static const QualityStep& Step(int step);

    struct Settings {
        double targetSeconds = 1.0 / 60.0;  // the frame time to hold
        double slowFactor = 1.3;            // a window's middle frame time above target × this is slow
        double lateFactor = 1.5;            // a frame above target × this missed a display frame
        double lateShare = 0.1;             // a window with more late frames than this share is slow
        int warmupFrames = 60;              // not measured: loading, the first shader compiles ...
        double warmupSeconds = 2;           // ... or this long, whichever ends first
        int settleFrames = 8;               // not measured after a change (the shadow map is remade)
        int windowFrames = 30;              // a window ends after this many frames ...
        double windowSeconds = 0.5;         // ... or this long, whichever comes first
        int minWindowFrames = 4;            // but never with fewer frames than this
        double pauseSeconds = 0.5;          // a longer frame is a pause, not slowness: the window restarts
        double firstRetrySeconds = 10;      // good frames before a step up is tried
        int tryWindows = 4;                 // good windows before a tried step is kept
        double maxRetrySeconds = 320;       // the longest wait between tries of a step that was too slow
    };

    // `fixedStep` 0 to kSteps - 1 holds that step and never changes it; -1 chooses by frame times.
    explicit QualityGovernor(int fixedStep = -1);
    QualityGovernor(int fixedStep, Settings settings);

    // One frame's real duration in seconds; true when the step changed with it.
    bool AddFrame(double seconds);
    int step() const { return step_; }
    bool fixed() const { return fixed_; }

  private:
    void ChangeTo(int step);
    double WindowMiddle();

    Settings settings_;
    bool fixed_ = false;
    int step_ = 0;
    int skip_ = 0;                // frames still not measured
    double warmupLeft_ = 0;       // seconds of the warm-up still to go
    std::vector<double> window_;  // the frame times being gathered
    double windowSum_ = 0;
    double goodSeconds_ = 0;         // time spent in good windows at this step since the last change
    std::vector<double> waitAbove_;  // per step: the wait before trying it again once it was too slow
    int trying_ = 0;                 // good windows the current step still needs to be kept (a try)
};

}  // namespace engine::render
