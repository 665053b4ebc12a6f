// The first build of a map (ReloadAll(true), Release mode, every block a fresh copy of its template) at
// 25,000, 100,000 and 400,000 blocks, each in a scene of its own. A build whose cost per block grows
// with the map pays for something other than the blocks (fresh memory for every object, lists that
// scatter); the summary gives the cost per block at each size and the largest against the smallest.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Engine.h"
#include "engine/render/ShapeRenderer.h"

using namespace VimbleMapEditor::Core;

namespace {

// A running scene with a renderer and a palette of two boxes.
struct Build {
    Build() {
        RegisterVimbleSceneTypes();
        for (const char* name : {"Grass", "Stone"}) {
            engine::SceneObject* t = templates.CreateObject(name);
            t->AddComponent<engine::render::ShapeRenderer>();
            palette.AddItem(t);
        }
        renderer = engine.scene().CreateObject("Map")->AddComponent<VimbleRenderer>();
        renderer->SetMap(&map);
        renderer->SetPalette(&palette);
        renderer->SetMode(VimbleRendererMode::Release);
        map.AddLayer("Layer");
    }
    // side × side columns, 10 blocks high, the top one grass.
    void Fill(int side) {
        for (int x = 0; x < side; ++x)
            for (int z = 0; z < side; ++z)
                for (int y = 0; y < 10; ++y) {
                    auto b = std::make_unique<VimbleBlock>();
                    b->SetPosition({x, y, z});
                    b->SetIndex(y == 9 ? 0 : 1);
                    map[0]->Blocks.push_back(std::move(b));
                }
    }

    engine::Engine engine;
    engine::Scene templates{nullptr, "Templates"};
    VimbleMap map;
    VimblePalette palette;
    VimbleRenderer* renderer = nullptr;
};

void BM_FirstBuild(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Build>();
        b->Fill(side);
        state.ResumeTiming();
        b->renderer->ReloadAll(true);
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["blocks"] = side * side * 10;
}
// 25,000 / 100,000 / 400,000 blocks.
BENCHMARK(BM_FirstBuild)->ArgName("side")->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run, by name, and prints as the console does.
class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                ns[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e6;  // the runs report milliseconds
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\nSummary\n");
    double smallest = 0, largest = 0;
    for (const auto& [side, blocks] : std::map<int, int>{{50, 25000}, {100, 100000}, {200, 400000}}) {
        auto it = collector.ns.find("BM_FirstBuild/side:" + std::to_string(side));
        if (it == collector.ns.end()) continue;
        const double perBlock = it->second / blocks;
        std::printf("  first build, %7d blocks %39.0f ns a block\n", blocks, perBlock);
        if (smallest == 0) smallest = perBlock;
        largest = perBlock;
    }
    if (smallest > 0)
        std::printf("  the largest map against the smallest, a block %27.2f x    goal <= 1.2 x\n",
                    largest / smallest);
    return 0;
}
