// Object churn and the cost of a frame as a function of how many components have a frame update.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

struct Idle : Component {
    int value = 0;
};

struct Ticking : Component {
    int updates = 0;
    void OnFrame() { ++updates; }
};

// Fills `objects` with new objects of one component each.
void MakeObjects(Engine& engine, std::vector<SceneObject*>& objects) {
    for (SceneObject*& o : objects) {
        o = engine.scene().CreateObject("o");
        o->AddComponent<Idle>();
    }
}

// Creates n objects with one component and destroys them at the end of a frame.
void BM_CreateAndDestroy(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    std::vector<SceneObject*> objects(static_cast<size_t>(n));
    for (auto _ : state) {
        MakeObjects(engine, objects);
        for (SceneObject* o : objects)
            engine.scene().Destroy(o);
        engine.Tick(0.0f);
        if (engine.scene().objectCount() != 0) state.SkipWithError("objects left behind");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateAndDestroy)->Arg(100000)->Unit(benchmark::kMillisecond);

// Same with DestroyImmediate, newest first.
void BM_CreateAndDestroyImmediate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    std::vector<SceneObject*> objects(static_cast<size_t>(n));
    for (auto _ : state) {
        MakeObjects(engine, objects);
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            engine.scene().DestroyImmediate(*it);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateAndDestroyImmediate)->Arg(100000)->Unit(benchmark::kMillisecond);

// Rounds of 100,000 objects made and destroyed (deferred, or at once newest first), ten rounds in each
// of six engines made one after the other in this process, each round timed on its own. What a round
// leaves behind (a reuse order, scattered memory) must not make the next one slower: the counters give
// the first and the last round of the first engine, the last round of the last engine, and the slowest
// and fastest of all sixty, in microseconds per object.
void BM_CreateAndDestroyRounds(benchmark::State& state) {
    constexpr int kObjects = 100000, kRounds = 10, kEngines = 6;
    const bool deferred = state.range(0) == 1;
    std::vector<SceneObject*> objects(kObjects);
    std::vector<double> us;
    for (auto _ : state) {
        us.clear();
        for (int e = 0; e < kEngines; ++e) {
            auto engine = std::make_unique<Engine>();
            for (int r = 0; r < kRounds; ++r) {
                const auto start = std::chrono::steady_clock::now();
                MakeObjects(*engine, objects);
                if (deferred) {
                    for (SceneObject* o : objects)
                        engine->scene().Destroy(o);
                    engine->Tick(0.0f);
                } else {
                    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
                        engine->scene().DestroyImmediate(*it);
                }
                const std::chrono::duration<double, std::micro> took =
                    std::chrono::steady_clock::now() - start;
                us.push_back(took.count() / kObjects);
                if (engine->scene().objectCount() != 0) state.SkipWithError("objects left behind");
            }
        }
    }
    const auto [fastest, slowest] = std::minmax_element(us.begin(), us.end());
    state.counters["first_us"] = us.front();
    state.counters["tenth_us"] = us[kRounds - 1];
    state.counters["last_us"] = us.back();
    state.counters["slowest_us"] = *slowest;
    state.counters["slow_vs_fast"] = *slowest / *fastest;
}
BENCHMARK(BM_CreateAndDestroyRounds)
    ->ArgName("deferred")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One frame of `total` objects of which `ticking` have a frame update. The cost must follow the ticking
// count, not the total.
void BM_Frame(benchmark::State& state) {
    const int total = static_cast<int>(state.range(0));
    const int ticking = static_cast<int>(state.range(1));
    Engine engine;
    for (int i = 0; i < total; ++i) {
        SceneObject* o = engine.scene().CreateObject("o");
        if (i % (total / ticking) == 0 && static_cast<int>(engine.scene().LiveCount(kFrame)) < ticking)
            o->AddComponent<Ticking>();
        else
            o->AddComponent<Idle>();
    }
    engine.time().stepSeconds = 1.0f;  // no physics steps in these frames
    engine.Tick(0.01f);
    for (auto _ : state)
        engine.Tick(0.01f);
    state.counters["objects"] = total;
    state.counters["updating"] = static_cast<double>(engine.scene().LiveCount(kFrame));
}
BENCHMARK(BM_Frame)
    ->Args({1000, 1000})
    ->Args({100000, 1000})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
