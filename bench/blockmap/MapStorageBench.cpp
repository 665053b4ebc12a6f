// Saving and loading a map of a million blocks: the JSON data-asset form through the content store,
// against the compact binary form.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "blockmap/core/Registration.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "engine/content/AssetStore.h"

using namespace VimbleMapEditor::Core;

namespace {

// 100 × 100 columns of 100 blocks in one layer, plus a few with data.
const VimbleMap& MillionBlocks() {
    // Built once, on first use, and shared by all four benchmarks. Each of them asks for it before
    // its timed loop, so the filling is not measured.
    static const std::unique_ptr<VimbleMap> map = [] {
        auto m = std::make_unique<VimbleMap>();
        m->name = "Million";
        VimbleLayer& layer = m->AddLayer("Ground");
        layer.Blocks.reserve(1'000'000);
        for (int x = 0; x < 100; ++x)
            for (int z = 0; z < 100; ++z)
                for (int y = 0; y < 100; ++y) {
                    auto b = std::make_unique<VimbleBlock>();
                    // Centres the map: x and z run from -50 to 49, y from 0 to 99.
                    b->SetPosition({x - 50, y, z - 50});
                    // Gives a rotation from 0 to 3; x = 3 and z = 2 give 5 & 3 = 1.
                    b->SetRotZ((x + z) & 3);
                    // Each band of ten heights shares an index, from 0 at the bottom to 9 at the
                    // top.
                    b->SetIndex(y / 10);
                    // x * 100 + z numbers the columns 0 to 9999. The multiples of 997 from 0 to
                    // 9970 are eleven, so eleven bottom blocks carry data.
                    if ((x * 100 + z) % 997 == 0 && y == 0) b->SetData("variant 2");
                    layer.Blocks.push_back(std::move(b));
                }
        return m;
    }();
    return *map;
}

std::filesystem::path Scratch(const char* name) {
    return std::filesystem::temp_directory_path() / name;
}

engine::content::AssetStore& Store() {
    // Rooted in the temporary directory, the same one that Scratch puts its files in.
    static engine::content::AssetStore store(std::filesystem::temp_directory_path());
    RegisterVimbleCoreTypes();
    return store;
}

void BM_SaveJson(benchmark::State& state) {
    const VimbleMap& map = MillionBlocks();
    for (auto _ : state)
        Store().Save(map, Scratch("vimble-bench.json"));
    state.counters["MB"] =
        static_cast<double>(std::filesystem::file_size(Scratch("vimble-bench.json"))) / 1e6;
}
void BM_LoadJson(benchmark::State& state) {
    // Writes its own file first, untimed, so the benchmark also works when a filter leaves the
    // saving one out.
    Store().Save(MillionBlocks(), Scratch("vimble-bench.json"));
    for (auto _ : state)
        benchmark::DoNotOptimize(Store().ReadFile(Scratch("vimble-bench.json")));
}
void BM_SaveBinary(benchmark::State& state) {
    const VimbleMap& map = MillionBlocks();
    for (auto _ : state)
        VimbleMapBinary::Save(map, Scratch("vimble-bench.vmap"));
    state.counters["MB"] =
        static_cast<double>(std::filesystem::file_size(Scratch("vimble-bench.vmap"))) / 1e6;
}
void BM_LoadBinary(benchmark::State& state) {
    VimbleMapBinary::Save(MillionBlocks(), Scratch("vimble-bench.vmap"));
    for (auto _ : state)
        benchmark::DoNotOptimize(VimbleMapBinary::Load(Scratch("vimble-bench.vmap")));
}
// The JSON runs are fixed at three iterations; for the binary form the library chooses the count.
BENCHMARK(BM_SaveJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond);

}  // namespace
