#include "engine/platform/WindowLoop.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gui/GuiPass.h"
#include "engine/gui/ImGuiLayer.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/gl/Renderer.h"
#include "engine/render/gl/Screenshot.h"

namespace engine::platform {
namespace {
using Clock = FrameApp::Clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
}  // namespace

int ScreenshotFrameFor(const WindowOptions& o) {
    if (o.screenshotFrame > 0) return o.screenshotFrame;
    return o.frames > 0 ? o.frames : 1;
}

WindowLoop::WindowLoop(Engine& engine, WindowOptions options)
    : engine_(engine),
      options_(std::move(options)),
      shotFrame_(options_.screenshotFile.empty() ? -1 : ScreenshotFrameFor(options_)),
      // Fixed-step and offscreen runs make pictures, the same on every machine: the best step, kept.
      quality_(options_.quality >= 0                               ? options_.quality
               : options_.fixedFrameTime > 0 || options_.offscreen ? 0
                                                                   : -1) {}

WindowLoop::~WindowLoop() {
    Finish();
}

bool WindowLoop::Open(const WindowReadyFn& ready) {
    if (window_ || finished_) return isOpen();
    auto window = std::make_unique<Window>();
    if (!window->Open(options_, &result_.error)) return false;
    auto renderer = render::Renderer::Create({}, &result_.error);
    if (!renderer) return false;
    window_ = std::move(window);
    renderer_ = std::move(renderer);
    imgui_ = std::make_unique<gui::ImGuiLayer>();
    std::string guiError;
    if (!imgui_->Init(window_->handle(), window_->glContext(), window_->gles(), &guiError))
        Log::Warning("GUI disabled: " + guiError);
    window_->eventListener = [layer = imgui_.get()](const SDL_Event& e) { layer->ProcessEvent(e); };

    // The 3D view first, then the GUI frame opens (the pass's render hook comes after this one).
    draw_ = std::make_unique<ScopedHook>(engine_.renderHooks, [renderer = renderer_.get()](Scene& s) {
        renderer->Render(s, Time::frameSeconds());
    });
    guiPass_ = std::make_unique<gui::GuiPass>(engine_, imgui_.get());
    UseQuality();
    if (ready) ready(*window_, *renderer_);
    last_ = Clock::now();
    return true;
}

bool WindowLoop::Frame() {
    if (!window_ || over_) return false;
    if (!window_->PollEvents()) return End();
    const auto now = Clock::now();
    const auto realSeconds = static_cast<float>(Seconds(now - last_));
    last_ = now;
    // A fixed frame time is the clock of the whole run, real-time waits included (a screen's intro),
    // so that a frame number shows the same picture however long the drawing took.
    const float frameSeconds = options_.fixedFrameTime > 0 ? options_.fixedFrameTime : realSeconds;
    if (quality_.AddFrame(realSeconds)) {
        UseQuality();
        Log::Info("quality step " + std::to_string(quality_.step()) + ": " +
                  render::QualityGovernor::Step(quality_.step()).description);
    }
    engine_.Tick(frameSeconds, frameSeconds);
    ++result_.framesRun;

    if (!WritePictures()) return End();
    window_->Swap();
    if (options_.stopWhen && options_.stopWhen()) return End();

    // Real-time runs hold the target frame rate; fixed-step runs go as fast as they can.
    const int fps = engine_.time().targetFrameRate;
    due_ = fps > 0 && options_.fixedFrameTime <= 0
               ? now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
               : Clock::time_point{};
    if (options_.frames > 0 && result_.framesRun >= options_.frames) return End();
    return true;
}

void WindowLoop::Resume() {
    last_ = Clock::now();
}

// Read from the back buffer, so before the swap. False when a picture asked for when something
// happened cannot be written: the run stops there.
bool WindowLoop::WritePictures() {
    if (result_.framesRun == shotFrame_) {
        const render::Image shot = render::Screenshot::Capture(Screen::width(), Screen::height());
        std::string error;
        result_.screenshotWritten = shot.WritePng(options_.screenshotFile, &error);
        if (!result_.screenshotWritten) result_.error = error;
    }
    if (!options_.screenshotDue) return true;
    const std::string file = options_.screenshotDue();
    if (file.empty()) return true;
    std::string error;
    if (!render::Screenshot::Capture(Screen::width(), Screen::height()).WritePng(file, &error)) {
        result_.error = error;
        return false;
    }
    result_.dueScreenshotsWritten.push_back(file);
    return true;
}

void WindowLoop::UseQuality() {
    const render::QualityStep& step = render::QualityGovernor::Step(quality_.step());
    renderer_->options.shadows = step.shadows;
    renderer_->options.shadowMapSize = step.shadowMapSize;
    renderer_->options.resolutionScale = step.resolutionScale;
}

bool WindowLoop::End() {
    over_ = true;
    due_ = {};
    return false;
}

const RunResult& WindowLoop::Finish() {
    if (finished_) return result_;
    finished_ = true;
    over_ = true;
    const bool ran = window_ != nullptr;
    guiPass_.reset();
    draw_.reset();
    imgui_.reset();
    renderer_.reset();
    window_.reset();
    if (ran && shotFrame_ > 0 && !result_.screenshotWritten && result_.error.empty())
        result_.error =
            "the run ended before frame " + std::to_string(shotFrame_) + ", so no picture was taken";
    return result_;
}

}  // namespace engine::platform
