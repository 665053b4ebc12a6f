// Drawn frames of every level at 960 × 540 on whatever OpenGL the machine has (Mesa's software
// renderer, offscreen, on a machine without a GPU): the whole frame a window run makes, that is the
// input, the game's frame, the 3D view with the sun's shadows, the screens through Dear ImGui and
// the swap, waited for with glFinish so that the drawing is counted and not only queued.
//
// The autopilot plays each level as `--autopilot` does (the screen pilot presses PLAY, the engine
// drives to the fires and rescues): first 150 frames of 1/50 s (the menu, the intro and the start),
// then the measured frames. A crew of ten, the largest a player buys early, fills the view. Every
// level also runs with the shadows switched off, for comparison.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/common/OffscreenWindow.h"
#include "engine/analytics/AnalyticsClient.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/gui/GuiPass.h"
#include "engine/gui/ImGuiLayer.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/Renderer.h"
#include "game/Registration.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/Registration.h"
#include "game/autoplay/ScreenPilot.h"
#include "game/flow/SaveLoad.h"

using namespace firebrigade;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = bench::kWindowWidth, kHeight = bench::kWindowHeight, kCrew = 10, kWarmUpFrames = 150;
constexpr float kFrameSeconds = 0.02f;

void BM_DrawnLevelFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const bool shadows = state.range(1) != 0;
    std::string error;
    engine::platform::Window* window = bench::OffscreenWindow(&error);
    if (!window) {
        state.SkipWithError(("no offscreen window: " + error).c_str());
        return;
    }
    engine::render::RendererOptions drawing;
    drawing.shadows = shadows;
    const auto made = engine::render::Renderer::Create(drawing, &error);
    if (!made) {
        state.SkipWithError(("no renderer: " + error).c_str());
        return;
    }
    engine::render::Renderer& renderer = *made;
    RegisterGameTypes();
    RegisterAutoplayTypes();
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    const fs::path data = fs::temp_directory_path() / ("fb-bench-drawn-" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetDataFolder(data);
    engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>());
    SaveLoad::Save(level, 0, kCrew, 0, 1);
    {
        engine::gui::ImGuiLayer imgui;
        imgui.Init(window->handle(), window->glContext(), window->gles());
        window->eventListener = [&imgui](const SDL_Event& e) { imgui.ProcessEvent(e); };
        engine::content::HeadlessRunner runner;
        engine::Engine& game = runner.engine();
        game.sceneLoadedHooks.push_back(Autopilot::Attach);
        game.sceneLoadedHooks.push_back([](engine::Scene& s) { ScreenPilot::Attach(s); });
        engine::ScopedHook draw(game.renderHooks,
                                [&renderer](engine::Scene& s) { renderer.Render(s, kFrameSeconds); });
        engine::gui::GuiPass guiPass(game, &imgui);
        const auto frame = [&] {
            window->PollEvents();
            game.Tick(kFrameSeconds, kFrameSeconds);
            window->Swap();
            engine::render::gl::Finish();
        };
        try {
            runner.OpenSceneList("scenes.json", level);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        if (!state.error_occurred()) {
            for (int i = 0; i < kWarmUpFrames; ++i)
                frame();
            double worst = 0, total = 0;
            size_t shadowCasters = 0, instances = 0;
            int drawCalls = 0, shadowDrawCalls = 0;
            for (auto _ : state) {
                const auto start = Clock::now();
                frame();
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                state.SetIterationTime(seconds);
                worst = std::max(worst, seconds);
                total += seconds;
                shadowCasters = std::max(shadowCasters, renderer.stats().shadowCasters);
                instances = std::max(instances, renderer.stats().instancesDrawn);
                drawCalls = std::max(drawCalls, renderer.stats().drawCalls);
                shadowDrawCalls = std::max(shadowDrawCalls, renderer.stats().shadowDrawCalls);
            }
            const double frames = static_cast<double>(state.iterations());
            state.counters["fps"] = frames / total;
            state.counters["worst_ms"] = worst * 1000.0;
            state.counters["instances"] = static_cast<double>(instances);
            state.counters["shadow_casters"] = static_cast<double>(shadowCasters);
            state.counters["draw_calls"] = drawCalls;
            state.counters["shadow_draw_calls"] = shadowDrawCalls;
            state.SetLabel(game.scene().name());
        }
        runner.scene().Unload();
        window->eventListener = nullptr;
    }
    engine::Input::Reset();
    engine::AudioSystem::Close();
    engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(1));
    engine::Log::SetSink(nullptr);
    fs::remove_all(data);
}
// Levels 1 to 8 with shadows, then each without them, for comparison.
BENCHMARK(BM_DrawnLevelFrame)
    ->ArgNames({"level", "shadows"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8}, {1, 0}})
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
