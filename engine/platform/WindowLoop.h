#pragma once
// The windowed frame loop, one frame per call: a window, the renderer and the GUI hooked into the
// engine's frame, and per frame the input events, engine.Tick (which draws through the hooks), the
// pictures asked for and the buffer swap. It never waits: NextFrameDue() says when the next frame is
// to start to hold the engine's target frame rate, and the driver waits. A program's FrameApp owns
// one and hands its frames on:
//
//   bool Frame() override { return loop_->Frame(); }
//   Clock::time_point NextFrameDue() const override { return loop_->NextFrameDue(); }
//   int Shutdown() override { return loop_->Finish().ok() ? 0 : 1; }

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/FrameApp.h"
#include "engine/platform/WindowOptions.h"
#include "engine/render/QualityGovernor.h"

namespace engine {
class ScopedHook;
}
namespace engine::gui {
class GuiPass;
class ImGuiLayer;
}  // namespace engine::gui
namespace engine::render {
class Renderer;
}

namespace engine::platform {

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
using WindowReadyFn = std::function<void(Window&, render::Renderer&)>;

class WindowLoop {
  public:
    WindowLoop(Engine& engine, WindowOptions options);
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    // Opens the window, the renderer and the GUI, hooks them into the engine's frame and calls
    // `ready`. False, with the reason in result().error, when the window or the renderer cannot be
    // made (a GUI that cannot start is logged and left out).
    bool Open(const WindowReadyFn& ready = {});
    bool isOpen() const { return window_ != nullptr; }

    // One frame. False once the run is over: the frames asked for are done, the window was closed,
    // WindowOptions::stopWhen said so, or a picture could not be written (the reason in error).
    bool Frame();
    // The run stood still (a hidden page) and goes on: the next frame is timed from now, so the pause
    // is neither game time nor a slow frame.
    void Resume();
    // When the next frame is due: a frame's length after this one started in a real-time run with a
    // target frame rate, otherwise at once.
    FrameApp::Clock::time_point NextFrameDue() const { return due_; }

    // Ends the run: the hooks come out of the engine and the window closes; a chosen picture whose
    // frame never came is reported. Returns the run's result. Safe to call more than once.
    const RunResult& Finish();
    const RunResult& result() const { return result_; }

    // Null until Open succeeded and after Finish.
    Window* window() const { return window_.get(); }
    render::Renderer* renderer() const { return renderer_.get(); }

  private:
    bool End();
    bool WritePictures();
    // The quality step's shadows on the renderer.
    void UseQuality();

    Engine& engine_;
    const WindowOptions options_;
    const int shotFrame_;
    RunResult result_;
    bool over_ = false;
    bool finished_ = false;
    FrameApp::Clock::time_point last_{}, due_{};
    render::QualityGovernor quality_;
    // Made in this order and taken down in the reverse one.
    std::unique_ptr<Window> window_;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<gui::ImGuiLayer> imgui_;
    std::unique_ptr<ScopedHook> draw_;
    std::unique_ptr<gui::GuiPass> guiPass_;
};

// The frame number to take the picture at, by the rules of WindowOptions::screenshotFrame.
int ScreenshotFrameFor(const WindowOptions& options);

}  // namespace engine::platform
