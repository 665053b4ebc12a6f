// The ground stage at the limits (128 × 128 columns, radius 16, 16 passes): the straightforward disc
// sums against the fast path, in one run, with how close the fast path comes to what the machine's
// vector adders can do. Then the later stages, whose cost follows the blocks they make.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

#include "VectorPeak.h"
#include "blockmap/core/GroundSmoother.h"
#include "blockmap/core/ThreadTeam.h"
#include "blockmap/core/UsableCores.h"
#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "engine/core/Random.h"

using namespace VimbleMapEditor::Core;

namespace {

// The benchmarks fill these fields and main reads them once all runs are over. The library calls a
// benchmark function several times while it looks for an iteration count, and each call overwrites
// its field, so the last call's mean is what stays. A field whose benchmark was filtered out keeps
// its 0.
struct Figures {
    double referenceSeconds = 0, fastSeconds = 0, fastOneThreadSeconds = 0;
    double smoothingSeconds = 0, smoothingOneThreadSeconds = 0;
    int64_t additions = 0;
    int64_t blocks = 0;
} figures;

// The fixed random seed is set before CalculateSeed, so whatever that draws from engine::Random
// repeats from run to run and the paths are compared on the same input.
void AtTheLimits(VimbleGenerator& gen) {
    gen.SetSizeX(VimbleGenerator::MAX_SIZE);
    gen.SetSizeY(VimbleGenerator::MAX_SIZE);
    gen.SetGround_IterationRadius(16.0f);
    gen.SetGround_Iteration(16);
    engine::Random::Seed(1);
    gen.CalculateSeed();
}

// Times the stage alone (making the empty map before and freeing the full one after are left out)
// and returns the mean seconds per run, for the summary.
template <class Setup, class Body>
double Timed(benchmark::State& state, Setup&& setup, Body&& body) {
    double total = 0;
    for (auto _ : state) {
        // setup must return an owning pointer: body gets the object by reference, and the object
        // dies at the end of each pass, after the clock has been read.
        auto subject = setup();
        const auto t0 = std::chrono::steady_clock::now();
        body(*subject);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The library uses this figure only for benchmarks registered with UseManualTime, so a
        // benchmark that calls Timed needs that in its registration.
        state.SetIterationTime(s);
        total += s;
    }
    return total / static_cast<double>(state.iterations());
}

// A thread count of 1 keeps the work on one thread; 0 is passed for the run that the summary
// labels as using up to all cores.
void GroundStage(benchmark::State& state, VimbleGenerator::SmoothingPath path, int threads) {
    VimbleGenerator gen;
    AtTheLimits(gen);
    gen.SetSmoothingPath(path);
    gen.SetWorkerThreads(threads);
    int64_t blocks = 0;
    const double s = Timed(
        state,
        [] {
            auto map = std::make_unique<VimbleMap>();
            map->AddLayer("Ground");
            return map;
        },
        [&](VimbleMap& map) {
            gen.Generate_Ground(&map, {});
            blocks = map.GetBlockCount();
        });
    // This smoother only supplies the addition count. Its size and radius, and the 16 passes in
    // the next line, repeat what AtTheLimits sets; change them together, or the Gadd/s counter and
    // the percentages in the summary go wrong.
    const GroundSmoother smoother(128, 128, 16.0f);
    figures.additions = smoother.AdditionsPerPass() * 16;
    figures.blocks = blocks;
    state.counters["blocks"] = static_cast<double>(blocks);
    // The divisor is the time of the whole stage, block making included, so this is lower than the
    // rate of the smoothing alone. For example, 2e9 additions in a 0.5 s stage show as 4.
    state.counters["Gadd/s"] = static_cast<double>(figures.additions) / s / 1e9;
    // The path is tested before the thread count because the reference also runs with 1 thread and
    // would otherwise land in the fast path's field.
    if (path == VimbleGenerator::SmoothingPath::Reference)
        figures.referenceSeconds = s;
    else if (threads == 1)
        figures.fastOneThreadSeconds = s;
    else
        figures.fastSeconds = s;
}

void BM_GroundStageReference(benchmark::State& state) {
    GroundStage(state, VimbleGenerator::SmoothingPath::Reference, 1);
}
void BM_GroundStageFastOneThread(benchmark::State& state) {
    GroundStage(state, VimbleGenerator::SmoothingPath::Fast, 1);
}
void BM_GroundStageFast(benchmark::State& state) {
    GroundStage(state, VimbleGenerator::SmoothingPath::Fast, 0);
}
// At least two seconds of measured time are asked for here, so the mean that every speed-up is
// divided from rests on more runs.
BENCHMARK(BM_GroundStageReference)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_GroundStageFastOneThread)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_GroundStageFast)->Unit(benchmark::kMillisecond)->UseManualTime();

// The smoothing passes alone (the smoother's set-up included): what the vector kernel achieves.
void Smoothing(benchmark::State& state, int threads) {
    std::vector<float> seedGrid(128 * 128);
    engine::Random::Seed(1);
    // Drawn after a fixed seed, so the one-thread and the many-thread runs smooth the same values.
    for (float& v : seedGrid)
        v = static_cast<float>(engine::Random::Between(0, 256));
    // Each iteration smooths its own copy of seedGrid, so the result of one run never becomes the
    // input of the next.
    const double s = Timed(
        state, [&] { return std::make_unique<std::vector<float>>(seedGrid); },
        [&](std::vector<float>& grid) { GroundSmoother(128, 128, 16.0f).Smooth(grid, 16, threads, {}); });
    (threads == 1 ? figures.smoothingOneThreadSeconds : figures.smoothingSeconds) = s;
}
void BM_SmoothingFastOneThread(benchmark::State& state) {
    Smoothing(state, 1);
}
void BM_SmoothingFast(benchmark::State& state) {
    Smoothing(state, 0);
}
BENCHMARK(BM_SmoothingFastOneThread)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SmoothingFast)->Unit(benchmark::kMillisecond)->UseManualTime();

// The smoothing on 1, 2, 3 … threads (as many as asked, whatever the cores): how it scales.
void BM_SmoothingThreads(benchmark::State& state) {
    std::vector<float> seedGrid(128 * 128);
    engine::Random::Seed(1);
    for (float& v : seedGrid)
        v = static_cast<float>(engine::Random::Between(0, 256));
    const int threads = static_cast<int>(state.range(0));
    Timed(
        state, [&] { return std::make_unique<std::vector<float>>(seedGrid); },
        [&](std::vector<float>& grid) { GroundSmoother(128, 128, 16.0f).Smooth(grid, 16, threads, {}); });
}
BENCHMARK(BM_SmoothingThreads)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same with the threads started before (a team kept between runs): the part of the above that is
// starting threads.
void BM_SmoothingStartedThreads(benchmark::State& state) {
    std::vector<float> seedGrid(128 * 128);
    engine::Random::Seed(1);
    for (float& v : seedGrid)
        v = static_cast<float>(engine::Random::Between(0, 256));
    const int threads = static_cast<int>(state.range(0));
    ThreadTeam team(threads);
    team.Run(threads, [](int) {});
    Timed(
        state, [&] { return std::make_unique<std::vector<float>>(seedGrid); },
        [&](std::vector<float>& grid) {
            GroundSmoother(128, 128, 16.0f).Smooth(grid, 16, threads, {}, &team);
        });
}
BENCHMARK(BM_SmoothingStartedThreads)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseManualTime();

// Each kernel the processor runs, on one thread (all give the same bits).
void BM_SmoothingKernel(benchmark::State& state) {
    const auto kernels = GroundSmoother::SupportedKernels();
    if (static_cast<size_t>(state.range(0)) >= kernels.size()) {
        state.SkipWithError("the processor does not run this kernel");
        return;
    }
    const GroundSmoother::Kernel kernel = kernels[static_cast<size_t>(state.range(0))];
    std::vector<float> seedGrid(128 * 128);
    engine::Random::Seed(1);
    for (float& v : seedGrid)
        v = static_cast<float>(engine::Random::Between(0, 256));
    Timed(
        state, [&] { return std::make_unique<std::vector<float>>(seedGrid); },
        [&](std::vector<float>& grid) { GroundSmoother(128, 128, 16.0f, kernel).Smooth(grid, 16, 1, {}); });
    state.SetLabel(GroundSmoother::KernelName(kernel));
}
BENCHMARK(BM_SmoothingKernel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime();

// The later stages on a map of about a million ground blocks: cost per block made.
void LaterStage(benchmark::State& state, int stage) {
    VimbleGenerator gen;
    AtTheLimits(gen);
    // Replaces the 16 passes from AtTheLimits; the ground is only input here and is made outside
    // the timed loop.
    gen.SetGround_Iteration(2);
    gen.SetGround_MinHeight(-20);
    gen.SetGround_MaxHeight(120);
    gen.SetWater_Height(40);
    for (LocationType l :
         {LocationType::OnGround, LocationType::InGround, LocationType::OnWater, LocationType::InWater}) {
        // One rule for each of the four locations, alike but for the location, so the item stage
        // has to deal with both the ground and the water layer.
        ItemData rule;
        rule.SetLocation(l);
        rule.SetProbability(60);
        rule.Templates() = {1, 2, 3};
        gen.Items().push_back(rule);
    }
    auto base = std::make_unique<VimbleMap>();
    // The order fixes the indices used below: 0 is ground, 1 water, 2 items. The stage argument is
    // the index of the layer being timed.
    for (const char* name : {"Ground", "Water", "Item"})
        base->AddLayer(name);
    gen.Generate_Ground(base.get(), {});
    // Items can be placed on and in water, so the water layer has to be filled before the item
    // stage runs. The water benchmark makes its own inside the loop.
    if (stage == 2) gen.Generate_Water(base.get(), {});
    int64_t made = 0;
    for (auto _ : state) {
        // Emptying the layer goes untimed, and every run then starts from an empty target layer,
        // as the first one did.
        state.PauseTiming();
        (*base)[stage]->Blocks.clear();
        state.ResumeTiming();
        if (stage == 1)
            gen.Generate_Water(base.get(), {});
        else
            gen.Generate_Item(base.get(), {});
        made = (*base)[stage]->BlockCount();
    }
    state.counters["blocks made"] = static_cast<double>(made);
    // The water stage is counted as reading the ground layer only, the item stage as reading
    // ground and water.
    state.counters["blocks read"] =
        static_cast<double>((*base)[0]->BlockCount() + (stage == 2 ? (*base)[1]->BlockCount() : 0));
    // The rate flag multiplies the blocks by the iterations and divides by the time; the invert
    // flag turns that into time per block. A million blocks in 50 ms an iteration give 50 ns.
    state.counters["per block made"] =
        benchmark::Counter(static_cast<double>(made),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_WaterStage(benchmark::State& state) {
    LaterStage(state, 1);
}
void BM_ItemStage(benchmark::State& state) {
    LaterStage(state, 2);
}
BENCHMARK(BM_WaterStage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemStage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (figures.fastSeconds > 0 && figures.referenceSeconds > 0) {
        // The cores this process may run on (its affinity: `taskset` narrows it), as the generator
        // counts them; its threads and the limit both follow from them.
        const int cores = UsableCores();
        const int lanes = GroundSmoother::KernelLanes();
        const auto one = bench_blockmap::MeasureVectorPeak(1, 0.5, lanes);
        const auto all = bench_blockmap::MeasureVectorPeak(cores, 0.5, lanes);
        const double adds = static_cast<double>(figures.additions);
        // The limit: every addition at the adders' full rate on every core the process has (one core's
        // measured rate times the cores; measuring all cores at once shows how much of that a busy
        // machine leaves), with the vectors the kernel uses.
        const double nominal = one.addsPerSecond * cores;
        const double limitOne = adds / one.addsPerSecond, limitAll = adds / nominal;
        const auto ratio = [&](double s) { return figures.referenceSeconds / s; };
        fmt::print(
            "\nGround stage at the limits (128 x 128, radius 16, 16 passes, {} blocks, {} kernel), {} core{} "
            "(the process's affinity):\n",
            figures.blocks, GroundSmoother::KernelName(), cores, cores == 1 ? "" : "s");
        fmt::print("  reference                      {:8.2f} ms\n", figures.referenceSeconds * 1e3);
        fmt::print(
            "  fast stage, 1 thread           {:8.2f} ms  {:5.1f}x the reference   (goal >= 30x on 1 core)\n",
            figures.fastOneThreadSeconds * 1e3, ratio(figures.fastOneThreadSeconds));
        fmt::print(
            "  fast stage, up to {:2} threads   {:8.2f} ms  {:5.1f}x the reference   (goal >= 50x on 4 "
            "cores)\n",
            cores, figures.fastSeconds * 1e3, ratio(figures.fastSeconds));
        fmt::print("  of which smoothing: {:.2f} ms on 1 thread, {:.2f} ms on up to {} threads\n",
                   figures.smoothingOneThreadSeconds * 1e3, figures.smoothingSeconds * 1e3, cores);
        fmt::print("  float additions the sums must make: {:.4g}\n", adds);
        fmt::print(
            "  vector adders: {:.1f} G additions/s on 1 thread ({} floats a vector); {} core{}: {:.0f} G/s "
            "nominal, {:.0f} G/s measured all at once\n",
            one.addsPerSecond / 1e9, one.lanes, cores, cores == 1 ? "" : "s", nominal / 1e9,
            all.addsPerSecond / 1e9);
        fmt::print("  arithmetic limit: {:.3f} ms on 1 core, {:.3f} ms on {} core{}\n", limitOne * 1e3,
                   limitAll * 1e3, cores, cores == 1 ? "" : "s");
        fmt::print(
            "  smoothing against the limit: {:.2f}x on 1 thread; {:.2f}x on {} thread{} (goal <= 2x on 4 "
            "cores; "
            "{:.2f}x of what the adders gave all at once)\n",
            figures.smoothingOneThreadSeconds / limitOne, figures.smoothingSeconds / limitAll, cores,
            cores == 1 ? "" : "s", figures.smoothingSeconds / (adds / all.addsPerSecond));
    }
    return 0;
}
