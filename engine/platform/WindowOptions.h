#pragma once
// How a window run is set up (WindowLoop, RunWindowed and Window::Open).

#include <functional>
#include <string>

namespace engine::platform {

struct WindowOptions {
    int width = 960;
    int height = 540;
    std::string title = "Fire Brigade";
    bool resizable = true;
    // Draw without a display: SDL's offscreen driver with an EGL context (unless SDL_VIDEODRIVER
    // names another driver, such as x11 under Xvfb).
    bool offscreen = false;
    // Ask for an OpenGL ES 3.0 context instead of OpenGL 3.3 core (what phones and browsers have).
    bool gles = false;
    bool vsync = false;
    // The drawing's quality step (engine::render::QualityGovernor: 0 the best); -1 chooses it from
    // the measured frame times in real-time runs on a display (fixed-step and offscreen runs keep
    // the best).
    int quality = -1;

    // Stop after this many frames; 0 or below runs until the window is closed.
    int frames = 0;
    // Seconds per frame handed to the engine; 0 or below uses the real time that passed, capped by
    // the target frame rate. Fixed frame times make offscreen pictures repeatable: they also stand in for
    // the real time that passes, so waits in real seconds count frames as well.
    float fixedFrameTime = 0;

    // Writes a PNG of frame `screenshotFrame` (counted from 1; 0 or below: the last frame of a
    // limited run, otherwise the first).
    std::string screenshotFile;
    int screenshotFrame = 0;
    // Asked after every frame is drawn: a file to write a PNG of that frame to, or empty for none
    // (pictures taken when something happens rather than on a frame number).
    std::function<std::string()> screenshotDue;

    // Asked after every frame: true ends the run there (a replay that went another way).
    std::function<bool()> stopWhen;
};

}  // namespace engine::platform
