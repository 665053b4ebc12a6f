#pragma once
// The windowed frame loop: one window, the renderer and the GUI hooked into the engine's frame, and
// per frame: input events, engine.Tick (which draws through the hooks), an optional screenshot, the
// buffer swap, and a wait that holds the target frame rate.
//
//   engine::render::WindowOptions options;
//   options.offscreen = true;
//   options.frames = 120;
//   options.screenshotFile = "shot.png";
//   return engine::render::RunWindowed(engine, options);

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/WindowOptions.h"

namespace engine::render {

class Renderer;
class Window;

struct RunResult {
    int framesRun = 0;
    bool screenshotWritten = false;
    std::vector<std::string> dueScreenshotsWritten;  // by WindowOptions::screenshotDue, in order
    std::string error;  // why the window could not open or the picture not be written
    bool ok() const { return error.empty(); }
};

// Called once the window, renderer and GUI are up, before the first frame (to add hooks that need a
// context, or to read the renderer's statistics later).
using WindowReadyFn = std::function<void(Window&, Renderer&)>;

RunResult RunWindowed(Engine& engine, const WindowOptions& options, const WindowReadyFn& ready = {});

// The frame number to take the picture at, by the rules of WindowOptions::screenshotFrame.
int ScreenshotFrameFor(const WindowOptions& options);

}  // namespace engine::render
