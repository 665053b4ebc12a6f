// Object churn and the cost of a frame as a function of how many components have a frame update.
#include <benchmark/benchmark.h>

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
