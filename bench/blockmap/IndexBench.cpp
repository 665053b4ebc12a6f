// The block index with many blocks in one cell: building it over 10,000, 100,000 and 1,000,000 blocks
// at one position, and appending to such a cell, behind the chain and into a layer in front of it.
// The time per block must not grow with the number of blocks already there.

#include <benchmark/benchmark.h>

#include <memory>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/scene/index/VimbleBlockIndex.h"

using namespace VimbleMapEditor::Core;

namespace {

void Stack(VimbleMap& map, int layer, int64_t count) {
    while (map.LayerCount() <= layer)
        map.AddLayer("Layer");
    for (int64_t i = 0; i < count; ++i) {
        auto b = std::make_unique<VimbleBlock>();
        b->SetPosition({3, 1, 4});
        map[layer]->Blocks.push_back(std::move(b));
    }
}

// A lookup elsewhere builds the index (without walking the long chain to answer).
void BM_IndexBuild_OneCell(benchmark::State& state) {
    VimbleMap map;
    Stack(map, 0, state.range(0));
    VimbleBlockIndex index;
    for (auto _ : state) {
        index.Invalidate();
        benchmark::DoNotOptimize(index.Find(map, {0, 0, 0}, -1, false));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_block"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Appends as the renderer's AddBlock makes them, to a cell that already holds range(0) blocks in
// layer 1: `front` 0 appends to layer 1 (behind the chain), 1 to layer 0 (in front of layer 1's run).
void BM_IndexAppend_OneCell(benchmark::State& state) {
    VimbleMap map;
    map.AddLayer("Layer");
    Stack(map, 1, state.range(0));
    const int layer = state.range(1) == 1 ? 0 : 1;
    VimbleBlockIndex index;
    index.Find(map, {0, 0, 0}, -1, false);
    for (auto _ : state) {
        auto b = std::make_unique<VimbleBlock>();
        b->SetPosition({3, 1, 4});
        map[layer]->Blocks.push_back(std::move(b));
        index.Appended(map, layer);
    }
    if (!index.IsCurrent(map)) state.SkipWithError("the appends were not taken in");
}

}  // namespace

BENCHMARK(BM_IndexBuild_OneCell)
    ->ArgName("blocks")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexAppend_OneCell)
    ->ArgNames({"blocks", "front"})
    ->Args({10000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kNanosecond);
