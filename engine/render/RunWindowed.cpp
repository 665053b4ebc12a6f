/*
 * Runs an engine in a window until a frame limit, the window's closing, a stop condition or a
 * failed due screenshot ends it. Setup goes window, renderer, GUI, hooks, then the caller's
 * callback; a failure of the first two returns early with the reason in the result. Each pass of
 * the loop then polls events, ticks the engine, which draws through its render hooks, takes
 * pictures while the back buffer still holds the frame, and swaps.
 */
#include "engine/render/RunWindowed.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gui/GuiPass.h"
#include "engine/gui/ImGuiLayer.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Window.h"

namespace engine::render {
namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
}  // namespace

// An explicit frame wins, then the last frame of a limited run, then frame 1 of an unlimited one:
// frames = 120 with screenshotFrame = 0 gives 120.
int ScreenshotFrameFor(const WindowOptions& o) {
    if (o.screenshotFrame > 0) return o.screenshotFrame;
    return o.frames > 0 ? o.frames : 1;
}

RunResult RunWindowed(Engine& engine, const WindowOptions& options, const WindowReadyFn& ready) {
    RunResult result;
    // Locals are destroyed in reverse order, so the hooks go before the renderer and GUI they use,
    // and the window goes last. Keep the declarations in this order.
    Window window;
    if (!window.Open(options, &result.error)) return result;

    Renderer renderer;
    if (!renderer.ok()) {
        result.error = renderer.error();
        return result;
    }
    gui::ImGuiLayer imgui;
    std::string guiError;
    // A GUI that fails to start is only logged, and the run goes on.
    if (!imgui.Init(window.handle(), window.glContext(), window.gles(), &guiError))
        Log::Warning("GUI disabled: " + guiError);
    window.eventListener = [&imgui](const SDL_Event& e) { imgui.ProcessEvent(e); };

    // The 3D view first, then the GUI frame opens (the pass's render hook comes after this one).
    ScopedHook draw(engine.renderHooks, [&renderer](Scene& s) { renderer.Render(s, Time::frameSeconds()); });
    gui::GuiPass guiPass(engine, &imgui);
    if (ready) ready(window, renderer);

    // framesRun is at least 1 when compared, so -1 never matches.
    const int shotFrame = options.screenshotFile.empty() ? -1 : ScreenshotFrameFor(options);
    // Started after setup, so loading time does not count towards the first frame.
    auto last = Clock::now();
    while (options.frames <= 0 || result.framesRun < options.frames) {
        if (!window.PollEvents()) break;
        const auto now = Clock::now();
        const auto realSeconds = static_cast<float>(Seconds(now - last));
        last = now;
        // A fixed frame time is the clock of the whole run, real-time waits included (a screen's intro),
        // so that a frame number shows the same picture however long the drawing took.
        const float frameSeconds = options.fixedFrameTime > 0 ? options.fixedFrameTime : realSeconds;
        engine.Tick(frameSeconds, frameSeconds);
        ++result.framesRun;

        if (result.framesRun == shotFrame) {
            const Image shot = Screenshot::Capture(Screen::width(), Screen::height());
            std::string error;
            result.screenshotWritten = shot.WritePng(options.screenshotFile, &error);
            if (!result.screenshotWritten) result.error = error;
        }
        // Asked once per frame; an empty name means no picture now. Failing to write one ends the
        // run, while a failed numbered picture above only records its error.
        if (options.screenshotDue) {
            if (const std::string file = options.screenshotDue(); !file.empty()) {
                std::string error;
                if (!Screenshot::Capture(Screen::width(), Screen::height()).WritePng(file, &error)) {
                    result.error = error;
                    break;
                }
                result.dueScreenshotsWritten.push_back(file);
            }
        }
        window.Swap();
        if (options.stopWhen && options.stopWhen()) break;

        // Hold the target frame rate in real-time runs; fixed-step runs go as fast as they can.
        const int fps = engine.time().targetFrameRate;
        if (fps > 0 && options.fixedFrameTime <= 0) {
            // The deadline counts from the frame's start, so work already done shortens the wait.
            // At 60 fps a frame lasts 16.67 ms; after 5 ms of work 11.67 ms remain, cut to an 11
            // ms delay.
            const auto frameEnd =
                now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            const double wait = Seconds(frameEnd - Clock::now());
            if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        }
    }
    // An earlier error is kept, as it tells more than this one.
    if (shotFrame > 0 && !result.screenshotWritten && result.error.empty())
        result.error =
            "the run ended before frame " + std::to_string(shotFrame) + ", so no picture was taken";
    return result;
}

}  // namespace engine::render
