// The studio's editing tools at their bound (MapEditor::DEFAULT_MAX_BLOCKS blocks in one use) on a
// 100,000-block map built by a renderer in Release mode, what the studio opens maps in: a box filled
// with an adaptive entry (each new block looks at its six neighbours), the same box taken back, a
// layer's top erased (its blocks spread over the whole list) and put back, a connected region filled
// with another entry, and a piece moved. Each benchmark times one of the two directions; the other
// runs untimed, so every iteration starts from the same map. Beside them, what the studio does after
// every change when it keeps a session: the whole map written to the session folder.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "MapEditor.h"
#include "StudioSession.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "blockmap/scene/special/AdaptiveBlock.h"
#include "engine/core/Engine.h"
#include "engine/render/ShapeRenderer.h"

using namespace VimbleMapEditor::Core;
using vimble::studio::CellBox;
using vimble::studio::CellRegion;
using vimble::studio::Clip;
using vimble::studio::EditResult;
using vimble::studio::MapEditor;

namespace {

constexpr int kGrass = 0, kStone = 1, kEdge = 2;

// 100 × 100 columns of 10 blocks (stone under a grass top) in one layer, in the generator's order
// (x, then z, then y), and a palette of plain boxes and an adaptive grass edge.
struct ToolBench {
    ToolBench() {
        RegisterVimbleSceneTypes();
        for (const char* name : {"Grass", "Stone"}) {
            engine::SceneObject* t = templates.CreateObject(name);
            t->AddComponent<engine::render::ShapeRenderer>();
            palette.AddItem(t);
        }
        engine::SceneObject* edge = templates.CreateObject("Grass Edge");
        auto* a = edge->AddComponent<AdaptiveBlock>();
        a->Templates().push_back({palette[kGrass], 128});  // air above
        a->Templates().push_back({palette[kStone], 130});  // covered
        templates.CreateObject("0", &edge->transform())->AddComponent<engine::render::ShapeRenderer>();
        palette.AddItem(edge);
        map.AddLayer("Ground");
        for (int x = 0; x < 100; ++x)
            for (int z = 0; z < 100; ++z)
                for (int y = 0; y < 10; ++y) {
                    auto b = std::make_unique<VimbleBlock>();
                    b->SetPosition({x, y, z});
                    b->SetIndex(y == 9 ? kGrass : kStone);
                    map[0]->Blocks.push_back(std::move(b));
                }
        renderer = engine.scene().CreateObject("Map")->AddComponent<VimbleRenderer>();
        renderer->SetMap(&map);
        renderer->SetPalette(&palette);
        renderer->SetMode(VimbleRendererMode::Release);
        renderer->ReloadAll(true);
        editor = std::make_unique<MapEditor>(*renderer);
    }

    engine::Engine engine;
    engine::Scene templates{nullptr, "Templates"};
    VimbleMap map;
    VimblePalette palette;
    VimbleRenderer* renderer = nullptr;
    std::unique_ptr<MapEditor> editor;
};

ToolBench& TheBench() {
    static ToolBench bench;
    return bench;
}

// Times the use (`timeUndo` false) or its undo (true); the other direction runs untimed.
void TimeTool(benchmark::State& state, const std::function<EditResult(ToolBench&)>& use, bool timeUndo) {
    ToolBench& b = TheBench();
    size_t blocks = 0;
    for (auto _ : state) {
        if (timeUndo) state.PauseTiming();
        const EditResult r = use(b);
        if (!r.done()) {
            state.SkipWithError("the tool did nothing");
            return;
        }
        blocks = r.blocks;
        if (timeUndo)
            state.ResumeTiming();
        else
            state.PauseTiming();
        b.editor->Undo();
        if (!timeUndo) state.ResumeTiming();
    }
    state.counters["blocks"] = static_cast<double>(blocks);
}

EditResult BoxFill(ToolBench& b) {
    return b.editor->PaintRegion(0, {{CellRegion(CellBox{{0, 10, 0}, {99, 10, 99}}), 0}}, kEdge);
}
EditResult EraseTop(ToolBench& b) {
    return b.editor->EraseRegion(CellRegion(CellBox{{0, 9, 0}, {99, 9, 99}}));
}
EditResult FillTop(ToolBench& b) {
    return b.editor->Fill(b.renderer->GetBlockIndex({50, 9, 50}, 0, false), kStone);
}
EditResult MoveCorner(ToolBench& b) {
    // 2,500 blocks lifted off a corner and put down 50 cells on, over 2,500 others: 7,500 touched.
    const CellBox corner{{0, 9, 0}, {49, 9, 49}};
    Clip clip;
    b.editor->Copy(corner, clip);
    return b.editor->Place(clip, {50, 9, 0}, &corner, 0);
}

void BM_BoxFillAtTheBound(benchmark::State& s) {
    TimeTool(s, BoxFill, false);
}
void BM_BoxFillUndo(benchmark::State& s) {
    TimeTool(s, BoxFill, true);
}
void BM_EraseSpreadAtTheBound(benchmark::State& s) {
    TimeTool(s, EraseTop, false);
}
void BM_EraseSpreadUndo(benchmark::State& s) {
    TimeTool(s, EraseTop, true);
}
void BM_FillRegionAtTheBound(benchmark::State& s) {
    TimeTool(s, FillTop, false);
}
void BM_FillRegionUndo(benchmark::State& s) {
    TimeTool(s, FillTop, true);
}
void BM_MoveCorner(benchmark::State& s) {
    TimeTool(s, MoveCorner, false);
}
void BM_MoveCornerUndo(benchmark::State& s) {
    TimeTool(s, MoveCorner, true);
}

// The map and its notes replaced in the session folder (a temporary folder of the machine's).
void BM_KeepSession(benchmark::State& state) {
    ToolBench& b = TheBench();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench-studio-session";
    vimble::studio::StudioSession session(folder);
    for (auto _ : state)
        if (!session.Write(b.map, "map.json", true)) {
            state.SkipWithError("the session could not be written");
            return;
        }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(session.MapFile()));
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_KeepSession)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BoxFillAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoxFillUndo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EraseSpreadAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EraseSpreadUndo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FillRegionAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FillRegionUndo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MoveCorner)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MoveCornerUndo)->Unit(benchmark::kMillisecond)->Iterations(5);
