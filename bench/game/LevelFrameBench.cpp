// One headless frame of level 1 while the fire engine drives a circle and the crew runs after it:
// physics, the firemen's agents and drives, their animation and facing, the level's checks.
// Frames are 1/50 s, one physics step each. The run without a crew is the floor: the yard, the engine
// and the level alone.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/services/AnalyticsClient.h"
#include "game/Registration.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/flow/Level.h"
#include "game/flow/SaveLoad.h"

namespace fs = std::filesystem;

namespace {

// Tangent to a circle of radius 0.8 round (-2.2, 0), with a pull back onto it: an open stretch of the
// yard away from the fires, so the level goes on for as long as the benchmark runs.
void SteerRoundTheCircle(FollowedObject& fireEngine) {
    const engine::Vector3 p = fireEngine.transform().position();
    const float dx = p.x + 2.2f, dz = p.z;
    const float r = std::max(std::sqrt(dx * dx + dz * dz), 1e-3f);
    const float pull = (0.8f - r) * 2.0f;
    const float x = -dz / r + dx / r * pull, z = dx / r + dz / r * pull;
    const float n = std::max(std::sqrt(x * x + z * z), 1.0f);
    fireEngine.joystick->SetAxes(-z / n, x / n);  // the drive goes along +X for vertical, -Z for horizontal
}

void BM_LevelFrame(benchmark::State& state) {
    RegisterGameTypes();
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    const fs::path data = fs::temp_directory_path() / ("fb-bench-game-" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetDataFolder(data);
    engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>());
    const int crew = static_cast<int>(state.range(0));
    SaveLoad::Save(1, 0, crew, 0, 1);
    {
        engine::content::HeadlessRunner runner;
        runner.frameTime = 0.02f;
        runner.LoadSceneFile("scenes/level1.json");
        runner.Step();
        Level* level = runner.scene().FindComponent<Level>();
        if (!level || !level->followedObject || !level->firemen || level->firemen->count() != crew) {
            state.SkipWithError("level 1 did not start with the crew asked for");
        } else {
            FollowedObject& fireEngine = *level->followedObject;
            for (int i = 0; i < 300; ++i) {  // the crew catches up and the circle is under way
                SteerRoundTheCircle(fireEngine);
                runner.Step();
            }
            for (auto _ : state) {
                SteerRoundTheCircle(fireEngine);
                runner.Step();
            }
            state.counters["firemen"] = static_cast<double>(level->firemen->count());
            state.counters["fires"] = static_cast<double>(level->fires.size());
        }
        runner.scene().Unload();
    }
    engine::AudioSystem::Close();
    engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(1));
    engine::Log::SetSink(nullptr);
    fs::remove_all(data);
}
// The last case is the largest crew a level holds, whatever the stored crew size says.
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(3)->Arg(30)->Arg(Firemen::kMaxCrew)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
