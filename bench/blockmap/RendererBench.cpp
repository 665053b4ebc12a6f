// The map renderer's building and lookups:
//   - ReloadAll of maps of 25,000, 100,000 and 400,000 blocks: the first build (every object made),
//     whose cost a block should not grow with the map, and a reload after one block changed its
//     template (every other object reused), whose cost should not grow with the map at all; in
//     Release mode, and at 100,000 blocks in Develop mode too (it also makes the edit colliders);
//   - loading 10,000 adaptive blocks in Release mode, each looking up its six neighbours, with the
//     position index and with the linear walk over the records it replaces; the same lookups alone,
//     without making objects; and the same load's copies alone, a palette whose grass edge is the
//     same two-object tree without the adaptive component: the part of the load neither lookup
//     path changes.
// The summary at the end (BenchSummary.cpp) gives the figures with their goals.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <memory>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "blockmap/scene/special/AdaptiveBlock.h"
#include "engine/core/Engine.h"
#include "engine/render/ShapeRenderer.h"

using namespace VimbleMapEditor::Core;

namespace {

// A running scene with a renderer and a palette of plain boxes (and, at index 2, an adaptive block
// with a grass-topped and a covered variant, like the default palette's grass edge; with `adaptive`
// false the same tree without the adaptive component).
struct Bench {
    explicit Bench(bool adaptive = true) {
        RegisterVimbleSceneTypes();
        for (const char* name : {"Grass", "Stone"}) {
            engine::SceneObject* t = templates.CreateObject(name);
            t->AddComponent<engine::render::ShapeRenderer>();
            palette.AddItem(t);
        }
        engine::SceneObject* edge = templates.CreateObject("Grass Edge");
        if (adaptive) {
            auto* a = edge->AddComponent<AdaptiveBlock>();
            a->Templates().push_back({palette[0], 128});  // air above
            a->Templates().push_back({palette[1], 130});  // covered
        }
        templates.CreateObject("0", &edge->transform())->AddComponent<engine::render::ShapeRenderer>();
        palette.AddItem(edge);
        renderer = engine.scene().CreateObject("Map")->AddComponent<VimbleRenderer>();
        renderer->SetMap(&map);
        renderer->SetPalette(&palette);
    }
    void Block(int layer, int x, int y, int z, int index) {
        while (map.LayerCount() <= layer)
            map.AddLayer("Layer");
        auto b = std::make_unique<VimbleBlock>();
        b->SetPosition({x, y, z});
        b->SetIndex(index);
        map[layer]->Blocks.push_back(std::move(b));
    }

    engine::Engine engine;
    engine::Scene templates{nullptr, "Templates"};
    VimbleMap map;
    VimblePalette palette;
    VimbleRenderer* renderer = nullptr;
};

// Square of columns 10 blocks high, `blocks` in one layer (25,000: 50 × 50; 100,000: 100 × 100).
void FillColumns(Bench& b, int blocks) {
    const int side = static_cast<int>(std::lround(std::sqrt(blocks / 10.0)));
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z)
            for (int y = 0; y < 10; ++y)
                b.Block(0, x, y, z, y == 9 ? 0 : 1);
}

// Times ReloadAll(true) of a map in a scene of its own each time, as a map is first loaded; making
// the scene (`adaptive` as for Bench), filling and setting it up (`prepare`) and ending it go untimed.
template <class Prepare>
void TimeFirstLoads(benchmark::State& state, bool adaptive, Prepare prepare, bool freshMemory = false) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Bench>(adaptive);
        prepare(*b);
        state.ResumeTiming();
        b->renderer->ReloadAll(true);
        state.PauseTiming();
        b.reset();
        // Memory the process has given back: the first build of a program that starts, without the
        // freed memory of the run before, which the allocator hands out again without page faults
        // up to its size limits (so small maps otherwise build on warm memory, big ones on fresh).
        if (freshMemory) malloc_trim(0);
        state.ResumeTiming();
    }
}

void PerBlock(benchmark::State& state, int blocks) {
    state.counters["blocks"] = blocks;
    state.counters["per block"] = benchmark::Counter(
        blocks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReloadAll_FirstBuild(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    TimeFirstLoads(state, true, [&](Bench& b) {
        FillColumns(b, blocks);
        b.renderer->SetMode(static_cast<VimbleRendererMode>(state.range(1)));
    });
    PerBlock(state, blocks);
}

// The same on memory given back to the system after every build: what every build pays in a
// program that builds one map, whatever its size.
void BM_ReloadAll_FirstBuildFreshMemory(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    TimeFirstLoads(
        state, true,
        [&](Bench& b) {
            FillColumns(b, blocks);
            b.renderer->SetMode(VimbleRendererMode::Release);
        },
        true);
    PerBlock(state, blocks);
}

void BM_ReloadAll_ReuseAfterOneEdit(benchmark::State& state) {
    Bench b;
    FillColumns(b, static_cast<int>(state.range(0)));
    b.renderer->SetMode(static_cast<VimbleRendererMode>(state.range(1)));
    b.renderer->ReloadAll(true);
    VimbleBlock* edited = b.map(b.map.GetBlockCount() / 2 + 5, 0);
    for (auto _ : state) {
        edited->SetIndex(1 - edited->Index());
        b.renderer->ReloadAll(false);
    }
    state.counters["blocks"] = b.map.GetBlockCount();
}

// 10,000 adaptive blocks: a 100 × 100 patch at height 0 with every tenth block covered by a stone.
void FillAdaptive(Bench& b) {
    for (int x = 0; x < 100; ++x)
        for (int z = 0; z < 100; ++z) {
            b.Block(0, x, 0, z, 2);
            if ((x + z) % 10 == 0) b.Block(1, x, 1, z, 1);
        }
}

void BM_LoadAdaptiveBlocks(benchmark::State& state) {
    TimeFirstLoads(state, true, [&](Bench& b) {
        FillAdaptive(b);
        b.renderer->SetMode(VimbleRendererMode::Release);
        b.renderer->SetLookupPath(state.range(0) == 0 ? VimbleRenderer::LookupPath::Index
                                                      : VimbleRenderer::LookupPath::LinearWalk);
    });
    state.counters["adaptive"] = 10000;
}

// The copies of that load and nothing else: the floor under both lookup paths.
void BM_LoadCopiesOnly(benchmark::State& state) {
    TimeFirstLoads(state, false, [](Bench& b) {
        FillAdaptive(b);
        b.renderer->SetMode(VimbleRendererMode::Release);
    });
    state.counters["blocks"] = 11000;
}

void BM_AdaptiveLookups(benchmark::State& state) {
    Bench b;
    FillAdaptive(b);
    b.renderer->SetMode(VimbleRendererMode::Release);
    b.renderer->SetLookupPath(state.range(0) == 0 ? VimbleRenderer::LookupPath::Index
                                                  : VimbleRenderer::LookupPath::LinearWalk);
    engine::SceneObject* probe = b.engine.scene().CreateObject("Probe");
    auto* adaptive = probe->AddComponent<AdaptiveBlock>();
    adaptive->SetAdaptDifferentLayer(true);
    int64_t sum = 0;
    for (auto _ : state)
        for (const auto& block : b.map[0]->Blocks)
            sum += adaptive->GetTemplateIndexFromSurrounded(b.renderer, block.get(), 0);
    benchmark::DoNotOptimize(sum);
    state.counters["lookups"] = 60000;
}

}  // namespace

BENCHMARK(BM_ReloadAll_FirstBuild)
    ->ArgNames({"blocks", "release"})
    ->Args({25000, 1})
    ->Args({100000, 1})
    ->Args({400000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadAll_FirstBuildFreshMemory)
    ->ArgName("blocks")
    ->Arg(25000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadAll_ReuseAfterOneEdit)
    ->ArgNames({"blocks", "release"})
    ->Args({25000, 1})
    ->Args({100000, 1})
    ->Args({400000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAdaptiveBlocks)->ArgName("linear")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCopiesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptiveLookups)->ArgName("linear")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
