// The main of bench_blockmap_render: runs the benchmarks as usual, then prints the figures they exist
// for beside their goals.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "blockmap/core/UsableCores.h"

namespace {

// Keeps the time per iteration of every run, by name, and prints as the console does.
class Collector : public benchmark::ConsoleReporter {
  public:
    // The library hands over finished runs in batches. The times are stored first, then the base
    // class prints the batch; without that call the console would show no results.
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows such as mean or median are passed over, as are runs without iterations,
        // which have no time per iteration. If a name comes again, as with repetitions, the later
        // time replaces the earlier one.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                ms[r.benchmark_name()] = r.GetAdjustedRealTime() * Scale(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    // Milliseconds per iteration, keyed by the full run name with its arguments, such as
    // "BM_IndexAppend_OneCell/blocks:10000/front:0". The helpers below find their figures by exact
    // match on this key.
    std::map<std::string, double> ms;

  private:
    // The adjusted time comes in the unit the benchmark was registered with, so this factor brings
    // them all to milliseconds: 250 ns becomes 0.00025, 2 s becomes 2000. The default takes
    // milliseconds as they are.
    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond:
                return 1e-6;
            case benchmark::kMicrosecond:
                return 1e-3;
            case benchmark::kSecond:
                return 1e3;
            default:
                return 1;
        }
    }
};

// Prints nothing when the run is absent, so a filtered run gives a shorter summary instead of
// zeros. A misspelt or renamed key drops its line just as quietly.
void Line(const Collector& c, const char* what, const std::string& name, const char* goal) {
    auto it = c.ms.find(name);
    if (it == c.ms.end()) return;
    std::printf("  %-58s %9.2f ms   %s\n", what, it->second, goal);
}

// Nanoseconds per item of a run that handles `items` items an iteration.
void PerItem(const Collector& c, const char* what, const std::string& name, double items, const char* goal) {
    // The stored milliseconds go back to nanoseconds before the division: 0.05 ms over 10,000
    // items is 0.05 * 1e6 / 10,000 = 5 ns.
    auto it = c.ms.find(name);
    if (it == c.ms.end() || items <= 0) return;
    std::printf("  %-58s %9.1f ns   %s\n", what, it->second * 1e6 / items, goal);
}

// The faster run's name comes first, yet the figure is slow over fast: 2 ms against 300 ms prints
// 150 x. Swapped names would print the inverse, rounded to a whole number.
void Ratio(const Collector& c, const char* what, const std::string& fast, const std::string& slow,
           const char* goal) {
    auto f = c.ms.find(fast), s = c.ms.find(slow);
    if (f == c.ms.end() || s == c.ms.end() || f->second <= 0) return;
    std::printf("  %-58s %9.0f x    %s\n", what, s->second / f->second, goal);
}

// How much a block of the bigger build costs against one of the smaller: 1 is linear.
void PerBlockGrowth(const Collector& c, const char* what, const std::string& big, const std::string& small,
                    double sizeRatio, const char* goal) {
    // `sizeRatio` must be the big count over the small one. With 16, times of 2 ms and 32 ms give
    // 32 / 2 / 16 = 1, and 40 ms would give 1.25.
    auto b = c.ms.find(big), s = c.ms.find(small);
    if (b == c.ms.end() || s == c.ms.end() || s->second <= 0) return;
    std::printf("  %-58s %9.2f      %s\n", what, b->second / s->second / sizeRatio, goal);
}

// Frames per second from the time of one frame: 20 ms prints as 50.0 fps. A zero time is left out,
// since it would divide by zero.
void Fps(const Collector& c, const char* what, const std::string& name, const char* goal) {
    auto it = c.ms.find(name);
    if (it == c.ms.end() || it->second <= 0) return;
    std::printf("  %-58s %9.1f fps  %s\n", what, 1000.0 / it->second, goal);
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so whatever remains is unknown to it and ends the
    // program with 1 before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    // Passed as the display reporter, the collector takes the place of the default console output.
    // Its map is complete once this call returns, so the summary has to come after it.
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // The cores of the process's affinity (`taskset` narrows it): the figures hold for that many.
    const int cores = VimbleMapEditor::Core::UsableCores();
    std::printf("\nSummary (%d core%s, the process's affinity)\n", cores, cores == 1 ? "" : "s");
    // Key prefixes: the block count and, where the benchmark has one, the "/release:" argument are
    // appended below. They must match the registered benchmark and argument names exactly.
    const std::string first = "BM_ReloadAll_FirstBuild/blocks:";
    const std::string fresh = "BM_ReloadAll_FirstBuildFreshMemory/blocks:";
    const std::string edit = "BM_ReloadAll_ReuseAfterOneEdit/blocks:";
    const struct {
        const char* arg;
        const char* label;
    } sizes[] = {{"25000", "25,000"}, {"100000", "100,000"}, {"400000", "400,000"}};
    for (const auto& n : sizes) {
        const std::string what = std::string("ReloadAll, ") + n.label + " blocks, first build (release)";
        // The goal belongs to one size alone. The std::string makes this a comparison of text; two
        // const char* would compare addresses.
        Line(collector, what.c_str(), first + n.arg + "/release:1",
             std::string(n.arg) == "100000" ? "goal <= 100 ms" : "");
    }
    // 16 is 400,000 / 25,000.
    PerBlockGrowth(collector, "  a block at 400,000 against one at 25,000", first + "400000/release:1",
                   first + "25000/release:1", 16, "goal <= 1.2 (within 20% of linear)");
    // These keys end at the block count, with no "/release:" part.
    Line(collector, "  the same on memory given back, 25,000 blocks", fresh + "25000", "");
    Line(collector, "  the same on memory given back, 400,000 blocks", fresh + "400000", "");
    PerBlockGrowth(collector, "    a block at 400,000 against one at 25,000", fresh + "400000",
                   fresh + "25000", 16, "");
    Line(collector, "ReloadAll, 100,000 blocks, first build (develop, colliders)", first + "100000/release:0",
         "");
    for (const auto& n : sizes) {
        const std::string what =
            std::string("ReloadAll after a one-block edit, ") + n.label + " blocks (release)";
        Line(collector, what.c_str(), edit + n.arg + "/release:1",
             std::string(n.arg) == "400000" ? "goal <= 1 ms" : "");
    }
    Line(collector, "ReloadAll after a one-block edit, 100,000 blocks (develop)", edit + "100000/release:0",
         "");
    Line(collector, "loading 10,000 adaptive blocks, index", "BM_LoadAdaptiveBlocks/linear:0", "");
    Line(collector, "loading 10,000 adaptive blocks, linear walk", "BM_LoadAdaptiveBlocks/linear:1", "");
    // "linear:0" is the run with the index and "linear:1" the linear walk, so the index goes first
    // as the fast one.
    Ratio(collector, "  the load, linear walk against index", "BM_LoadAdaptiveBlocks/linear:0",
          "BM_LoadAdaptiveBlocks/linear:1", "goal >= 100 x");
    Ratio(collector, "  their 60,000 lookups alone, linear walk against index", "BM_AdaptiveLookups/linear:0",
          "BM_AdaptiveLookups/linear:1", "");
    Line(collector, "  the load's 11,000 copies alone (no adaptive component)", "BM_LoadCopiesOnly", "");
    Ratio(collector, "  the most the load could gain: linear walk against copies", "BM_LoadCopiesOnly",
          "BM_LoadAdaptiveBlocks/linear:1", "");
    // The item count repeats the blocks argument in the key, and the two must change together or
    // the time per block comes out wrong.
    PerItem(collector, "block index over 10,000 blocks in one cell, per block",
            "BM_IndexBuild_OneCell/blocks:10000", 1e4, "");
    PerItem(collector, "  100,000 blocks in one cell, per block", "BM_IndexBuild_OneCell/blocks:100000", 1e5,
            "");
    PerItem(collector, "  1,000,000 blocks in one cell, per block", "BM_IndexBuild_OneCell/blocks:1000000",
            1e6, "goal: the same at every count");
    // One iteration makes one append, hence 1 item: the figure is the time of the iteration
    // itself.
    PerItem(collector, "one append behind 10,000 blocks of one cell",
            "BM_IndexAppend_OneCell/blocks:10000/front:0", 1, "");
    PerItem(collector, "  behind 1,000,000", "BM_IndexAppend_OneCell/blocks:1000000/front:0", 1,
            "goal: the same at both counts");
    PerItem(collector, "  in front of 10,000", "BM_IndexAppend_OneCell/blocks:10000/front:1", 1, "");
    PerItem(collector, "  in front of 1,000,000", "BM_IndexAppend_OneCell/blocks:1000000/front:1", 1,
            "goal: the same at both counts");
    // The library adds "/manual_time" to the names of benchmarks registered with UseManualTime, so
    // the key needs it. The time behind it is the one the benchmark set itself, from the start of
    // drawing to the end of glFinish.
    Fps(collector, "sample map (64 x 48), static groups", "BM_DrawMap/full:0/groups:1/manual_time",
        "goal >= 60 fps");
    Fps(collector, "sample map, block by block, every face", "BM_DrawMap/full:0/groups:0/manual_time", "");
    Fps(collector, "full-size map with items (128 x 128), static groups",
        "BM_DrawMap/full:1/groups:1/manual_time", "goal >= 15 fps");
    Fps(collector, "full-size map, block by block, every face", "BM_DrawMap/full:1/groups:0/manual_time", "");
    return 0;
}
