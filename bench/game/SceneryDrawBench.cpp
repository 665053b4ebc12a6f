// Drawn frames of the dressed levels at 960 × 540 offscreen, on whatever OpenGL the machine has
// (Mesa's software renderer without a GPU): one headless frame of play (the autopilot at the stick,
// so the camera follows the engine round the yard) and the 3D view drawn through the level's camera,
// timed to the end of the GPU's work (glFinish). Each level runs with its scenery and with the
// scenery's entry taken out of the scene file, so the scenery's own cost shows beside the level's,
// and with the scenery drawn in its default chunks of 8 cells and in the map renderer's 32.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/common/OffscreenWindow.h"
#include "engine/analytics/AnalyticsClient.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/AssetStore.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/Renderer.h"
#include "game/Registration.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/Registration.h"
#include "game/flow/SaveLoad.h"
#include "game/scenery/Scenery.h"

using namespace firebrigade;

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = bench::kWindowWidth, kHeight = bench::kWindowHeight;

engine::platform::Window& TheWindow() {
    return bench::OffscreenWindowOrExit("scenery draw bench");
}

// The level's scene file: without its Scenery entry when `chunkCells` is 0, else with the scenery
// drawn in chunks of that many cells.
std::string LevelText(int level, int chunkCells) {
    const fs::path file =
        engine::Application::ContentFolder() / "scenes" / ("level" + std::to_string(level) + ".json");
    engine::Json json = engine::content::ParseJsonFile(file, file.string());
    auto& objects = json["objects"];
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if ((*it)["name"] == "Scenery") {
            if (chunkCells == 0)
                objects.erase(it);
            else
                (*it)["components"][0]["fields"]["chunkCells"] = chunkCells;
            break;
        }
    return json.dump();
}

// Args: level, the scenery's chunks in cells (0: no scenery).
void BM_DressedLevelDrawnFrame(benchmark::State& state) {
    const int levelNumber = static_cast<int>(state.range(0));
    const int chunkCells = static_cast<int>(state.range(1));
    const bool dressed = chunkCells > 0;
    RegisterGameTypes();
    RegisterAutoplayTypes();
    TheWindow();
    engine::Screen::SetSize(kWidth, kHeight);
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    const fs::path data = fs::temp_directory_path() / ("fb-bench-scenery-" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetDataFolder(data);
    engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>());
    SaveLoad::Save(levelNumber, 0, 3, 0, 1);
    {
        engine::content::HeadlessRunner runner;
        runner.frameTime = 0.02f;
        engine::Scene& scene = runner.LoadSceneText(LevelText(levelNumber, chunkCells), "level");
        Autopilot::Attach(scene);
        const auto* scenery = scene.FindComponent<Scenery>();
        if (dressed != (scenery != nullptr))
            state.SkipWithError("the level's Scenery entry was not as asked");
        const auto made = bench::RendererOrExit("scenery draw bench");
        engine::render::Renderer& renderer = *made;
        runner.Step();
        renderer.Render(scene, runner.frameTime);  // prepares the static chunks once
        engine::render::gl::Finish();
        double stepSeconds = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            runner.Step();
            const auto stepped = std::chrono::steady_clock::now();
            renderer.Render(scene, runner.frameTime);
            engine::render::gl::Finish();
            const auto end = std::chrono::steady_clock::now();
            stepSeconds += std::chrono::duration<double>(stepped - start).count();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        }
        // The part of the frame that is play, not drawing.
        state.counters["step_ms"] = stepSeconds * 1000.0 / static_cast<double>(state.iterations());
        const auto& s = renderer.stats();
        state.counters["blocks"] = scenery ? scenery->blockCount() : 0;
        state.counters["vertices"] = static_cast<double>(s.verticesSubmitted);
        state.counters["calls"] = s.drawCalls;
        scene.Unload();
    }
    engine::AudioSystem::Close();
    engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(1));
    engine::Log::SetSink(nullptr);
    fs::remove_all(data);
}

}  // namespace

BENCHMARK(BM_DressedLevelDrawnFrame)
    ->ArgNames({"level", "chunk"})
    ->ArgsProduct({{1, 2}, {8, 32, 0}})
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
