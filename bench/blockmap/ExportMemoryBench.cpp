// Peak memory and time of `vimble export` and `vimble render` on a map of over a million blocks, each
// run as the user runs it: the program in a child process of its own, its peak resident memory read
// from the kernel when it ends (wait4's ru_maxrss), so nothing of this process's own memory counts.
//
// The map: the sample settings at 128 × 128 with hills to 100 (1,076,492 blocks: ground, water and
// items, the default palette's adaptive and random blocks among them), stored as .vmap so that loading
// it costs little beside the work measured. Each figure is a whole run: reading the map, building what
// it draws, writing the file (or drawing the picture offscreen).
//
// The summary at the end gives each run's peak, its peak per block, the part of it beyond reading the
// map (info's peak), and the goal: a million-block .glb under 400 MB. VIMBLE_BENCH_EXE names another
// vimble to measure (an earlier build, for the figures before a change); options it does not know
// make their runs fail, skipped with its exit status.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "blockmap/core/Registration.h"
#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "engine/content/AssetStore.h"
#include "engine/content/FileContext.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"

extern char** environ;

using namespace VimbleMapEditor::Core;

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f =
            std::filesystem::temp_directory_path() / ("vimble-export-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

struct TheMap {
    std::filesystem::path file;
    int blocks = 0;
};

// Generated once: the sample settings, 128 × 128, hills to 100, seeded from 42.
const TheMap& MillionBlocks() {
    static const TheMap map = [] {
        RegisterVimbleCoreTypes();
        engine::content::AssetStore store(VIMBLE_CONTENT_DIR);
        VimbleGenerator generator;
        engine::content::FileContext ctx("vimble/sample-settings.json", store);
        engine::ReadFields(engine::ComponentType::Of<VimbleGenerator>().Fields(),
                           static_cast<void*>(static_cast<engine::Component*>(&generator)),
                           engine::content::ParseJsonFile(store.root() / "vimble/sample-settings.json",
                                                          "vimble/sample-settings.json"),
                           ctx, "VimbleGenerator");
        ctx.RunDeferred();
        generator.SetSizeX(128);
        generator.SetSizeY(128);
        generator.SetGround_MaxHeight(100);
        engine::Random::Seed(42);
        generator.CalculateSeed();
        const std::unique_ptr<VimbleMap> m = generator.Generate();
        TheMap out{Folder() / "million.vmap", m->GetBlockCount()};
        VimbleMapBinary::Save(*m, out.file);
        return out;
    }();
    return map;
}

struct ChildRun {
    int status = -1;
    double seconds = 0;
    double peakMB = 0;  // resident, as the kernel counted it
};

// Runs the program with `args`, its output to /dev/null.
ChildRun Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Drawing offscreen, as the tests do.
    std::vector<std::string> env{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("SDL_VIDEODRIVER=", 0) != 0 &&
            std::string(*e).rfind("SDL_AUDIODRIVER=", 0) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ChildRun r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return r;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KB on Linux
    return r;
}

std::map<std::string, ChildRun>& Peaks() {
    static std::map<std::string, ChildRun> peaks;
    return peaks;
}

// One command on the map, timed once per iteration; the counters give its peak and file size.
void Command(benchmark::State& state, const std::string& name, std::vector<std::string> args,
             const std::string& output) {
    const TheMap& map = MillionBlocks();
    const char* other = std::getenv("VIMBLE_BENCH_EXE");
    std::vector<std::string> full{other && *other ? other : VIMBLE_EXE, "--content", VIMBLE_CONTENT_DIR};
    for (std::string& a : args)
        full.push_back(a == "{map}" ? map.file.string() : a == "{out}" ? (Folder() / output).string() : a);
    ChildRun last;
    for (auto _ : state) {
        last = Run(full);
        if (last.status != 0) {
            state.SkipWithError(("vimble exited with " + std::to_string(last.status)).c_str());
            return;
        }
        state.SetIterationTime(last.seconds);
        ChildRun& best = Peaks()[name];
        if (best.peakMB == 0 || last.peakMB > best.peakMB) best = last;
    }
    std::error_code ec;
    state.counters["peak_MB"] = last.peakMB;
    state.counters["bytes_per_block"] = last.peakMB * 1024 * 1024 / map.blocks;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(Folder() / output, ec)) / 1e6;
    state.counters["blocks"] = map.blocks;
}

void BM_ExportGlb(benchmark::State& s) {
    Command(s, "glb", {"export", "{map}", "--format", "gltf", "-o", "{out}"}, "million.glb");
}
void BM_ExportGlbMerged(benchmark::State& s) {
    Command(s, "glb --merge", {"export", "{map}", "--format", "gltf", "--merge", "-o", "{out}"},
            "merged.glb");
}
void BM_ExportGlbInstanced(benchmark::State& s) {
    Command(s, "glb --instance", {"export", "{map}", "--format", "gltf", "--instance", "-o", "{out}"},
            "instanced.glb");
}
void BM_ExportObj(benchmark::State& s) {
    Command(s, "obj", {"export", "{map}", "--format", "obj", "-o", "{out}"}, "million.obj");
}
void BM_ExportVox(benchmark::State& s) {
    Command(s, "vox", {"export", "{map}", "--format", "vox", "-o", "{out}"}, "million.vox");
}
void BM_Render(benchmark::State& s) {
    Command(s, "render", {"render", "{map}", "-o", "{out}"}, "million.png");
}
// The map read and described, nothing built: the floor the others stand on.
void BM_Info(benchmark::State& s) {
    Command(s, "info", {"info", "{map}"}, "million.vmap");
}

BENCHMARK(BM_Info)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ExportGlb)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ExportGlbMerged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ExportGlbInstanced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ExportObj)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ExportVox)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Peaks().empty()) return 0;
    const int blocks = MillionBlocks().blocks;
    const double floor = Peaks().count("info") ? Peaks()["info"].peakMB : 0;
    std::printf(
        "\nPeak resident memory of each run on %d blocks (the highest of its runs; MB of 2^20 bytes),\n"
        "a block's share, and the share beyond reading the map (info's peak):\n",
        blocks);
    for (const auto& [name, run] : Peaks())
        std::printf(
            "  %-16s %8.0f MB  %6.0f bytes a block  %6.0f beyond the map  %6.2f s%s\n", name.c_str(),
            run.peakMB, run.peakMB * 1024 * 1024 / blocks, (run.peakMB - floor) * 1024 * 1024 / blocks,
            run.seconds,
            name == "glb" ? (run.peakMB < 400 ? "   goal < 400 MB: met" : "   goal < 400 MB: NOT met") : "");
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
