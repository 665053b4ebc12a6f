// One headless frame of level 2 (the yard) while the fire engine drives a circle and the crew runs
// after it: physics, the firemen's agents and drives, their animation and facing, the level's checks.
// Frames are 1/50 s, one physics step each. The run without a crew is the floor: the yard, the engine
// and the level alone. The rescue cases add hostages who follow the crew round the circle and cats
// that ride in the firemen's hands. The heaviest level, level 8 (the most fires, hostages, cats,
// obstacles and scenery objects), is measured while the autopilot plays it with a crew of 10.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/analytics/AnalyticsClient.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/AssetStore.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/Registration.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/Registration.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/flow/SaveLoad.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Grab.h"
#include "game/hazards/HostageController.h"
#include "game/level/Level.h"

using namespace firebrigade;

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

// The scene of level `number` started with a crew of `crew`, in a fresh data folder, for `measure`.
template <class Measure>
void WithLevel(benchmark::State& state, int number, int crew, Measure&& measure) {
    RegisterGameTypes();
    RegisterAutoplayTypes();
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    const fs::path data = fs::temp_directory_path() / ("fb-bench-game-" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetDataFolder(data);
    engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>());
    SaveLoad::Save(number, 0, crew, 0, 1);
    {
        engine::content::HeadlessRunner runner;
        runner.frameTime = 0.02f;
        runner.LoadSceneFile("scenes/level" + std::to_string(number) + ".json");
        runner.Step();
        Level* level = runner.scene().FindComponent<Level>();
        if (!level || !level->followedObject || !level->firemen || level->firemen->count() != crew)
            state.SkipWithError("the level did not start with the crew asked for");
        else
            measure(runner, *level);
        runner.scene().Unload();
    }
    engine::AudioSystem::Close();
    engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(1));
    engine::Log::SetSink(nullptr);
    fs::remove_all(data);
}

// Circles for a warm-up (the crew catches up, the circle is under way), then for the measured frames.
void Circle(benchmark::State& state, engine::content::HeadlessRunner& runner, FollowedObject& fireEngine) {
    for (int i = 0; i < 300; ++i) {
        SteerRoundTheCircle(fireEngine);
        runner.Step();
    }
    for (auto _ : state) {
        SteerRoundTheCircle(fireEngine);
        runner.Step();
    }
}

void BM_LevelFrame(benchmark::State& state) {
    const int crew = static_cast<int>(state.range(0));
    WithLevel(state, 2, crew, [&](engine::content::HeadlessRunner& runner, Level& level) {
        Circle(state, runner, *level.followedObject);
        state.counters["firemen"] = static_cast<double>(level.firemen->count());
        state.counters["fires"] = static_cast<double>(level.fires.size());
    });
}
// The last case is the largest crew a level holds, whatever the stored crew size says.
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(3)->Arg(30)->Arg(Firemen::kMaxCrew)->Unit(benchmark::kMicrosecond);

// A crew of three with `range(0)` hostages following it and `range(1)` cats carried (at most one a
// fireman): the level's own hostage and cat first, then copies of their templates. With none, the
// level's hostage and cat wait in the shed and the pen, as at the start.
void BM_RescueFrame(benchmark::State& state) {
    const int following = static_cast<int>(state.range(0)), carried = static_cast<int>(state.range(1));
    WithLevel(state, 2, 3, [&](engine::content::HeadlessRunner& runner, Level& level) {
        engine::Scene& scene = runner.scene();
        auto& store = engine::content::AssetStore::Default();
        const auto& crew = level.firemen->firemen;
        const engine::Vector3 start = level.followedObject->transform().position();
        for (int i = 0; i < following; ++i) {
            HostageController* h =
                i < static_cast<int>(level.hostages.size()) ? level.hostages[i].Get() : nullptr;
            if (!h) {
                h = scene.Instantiate(store.LoadTemplate("templates/hostage.json"))
                        ->Find<HostageController>();
                h->Initialize(level);
                level.hostages.push_back(h);
            }
            // Behind the crew, a little apart, each after one of the firemen in turn.
            const float a = 0.9f * static_cast<float>(i);
            h->transform().SetPosition(
                start + engine::Vector3(-0.5f - 0.15f * std::cos(a), 0.02f, 0.3f * std::sin(a)));
            h->target = &crew[static_cast<size_t>(i) % crew.size()]->transform();
        }
        for (int i = 0; i < carried && i < static_cast<int>(crew.size()); ++i) {
            Cat* c = i < static_cast<int>(level.cats.size()) ? level.cats[i].Get() : nullptr;
            if (!c) {
                c = scene.Instantiate(store.LoadTemplate("templates/cat.json"))->Find<Cat>();
                c->Initialize(level);
                level.cats.push_back(c);
            }
            c->transform().SetPosition(
                crew[static_cast<size_t>(i)]->transform().position());  // a touch: grabbed
        }
        Circle(state, runner, *level.followedObject);
        int grabbed = 0, near = 0;
        for (const auto& man : crew)
            grabbed += man->Find<Grab>()->grabbed ? 1 : 0;
        for (const auto& h : level.hostages)
            near += h && h->target && h->distance < 0.6f ? 1 : 0;
        if (grabbed != carried || near != following)
            state.SkipWithError("the rescues did not keep up with the crew");
        state.counters["following"] = near;
        state.counters["carried"] = grabbed;
    });
}
BENCHMARK(BM_RescueFrame)->Args({0, 0})->Args({1, 1})->Args({6, 3})->Unit(benchmark::kMicrosecond);

// A frame of level 8 while the autopilot plays it with a crew of 10: fires fought, doors chopped,
// crates pushed, hostages led and cats carried, as in a real play (the autopilot's own choice of
// goal and its path query included, so a player's frame costs a little less). When the level is won,
// it is loaded again untimed, so every measured frame is one of play.
void BM_HeaviestLevelFrame(benchmark::State& state) {
    const int crew = static_cast<int>(state.range(0));
    WithLevel(state, 8, crew, [&](engine::content::HeadlessRunner& runner, Level& started) {
        Level* level = &started;
        Autopilot::Attach(runner.scene());
        int plays = 1;
        for (auto _ : state) {
            runner.Step();
            if (level->LvlFinishedSuccess() || level->LvlFinishedUnsuccess()) {
                state.PauseTiming();
                runner.LoadSceneFile("scenes/level8.json");
                Autopilot::Attach(runner.scene());
                runner.Step();
                level = runner.scene().FindComponent<Level>();
                ++plays;
                state.ResumeTiming();
            }
        }
        state.counters["firemen"] = static_cast<double>(level->firemen->count());
        state.counters["plays"] = plays;
        state.counters["objects"] = static_cast<double>(runner.scene().objectCount());
    });
}
BENCHMARK(BM_HeaviestLevelFrame)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
