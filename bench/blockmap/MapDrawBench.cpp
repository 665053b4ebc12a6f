// Frames per second of generated maps drawn by the map renderer with the default palette, at
// 960 × 540 offscreen on whatever OpenGL the machine has (Mesa's software renderer without a GPU),
// the whole map in view:
//   - the sample settings' map (64 × 48 with trees, rocks, flowers, lily pads and pebbles), and a
//     full-size map with the same items (128 × 128, hills up to 48 blocks: over half a million blocks);
//   - each through the layers' static groups (prepared chunks, faces between solid blocks left out),
//     and beside it block by block with every face of every block, the picture the groups equal.
// A frame is timed from the start of drawing to the end of the GPU's work (glFinish).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/common/OffscreenWindow.h"
#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/content/AssetStore.h"
#include "engine/content/FileContext.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Light.h"
#include "engine/render/RenderList.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/Renderer.h"

using namespace VimbleMapEditor::Core;

namespace {

constexpr int kWidth = bench::kWindowWidth, kHeight = bench::kWindowHeight;

engine::platform::Window& TheWindow() {
    return bench::OffscreenWindowOrExit("map draw bench");
}

// The sample settings as content files set them, then the size and heights asked for.
std::unique_ptr<VimbleMap> GenerateMap(engine::content::AssetStore& store, int size, int maxHeight) {
    VimbleGenerator generator;
    const std::filesystem::path file = store.root() / "vimble/sample-settings.json";
    engine::content::FileContext ctx("vimble/sample-settings.json", store);
    engine::ReadFields(engine::ComponentType::Of<VimbleGenerator>().Fields(),
                       static_cast<void*>(static_cast<engine::Component*>(&generator)),
                       engine::content::ParseJsonFile(file, "vimble/sample-settings.json"), ctx,
                       "VimbleGenerator");
    ctx.RunDeferred();
    if (size > 0) {
        generator.SetSizeX(size);
        generator.SetSizeY(size);
    }
    if (maxHeight > 0) generator.SetGround_MaxHeight(maxHeight);
    engine::Random::Seed(42);
    generator.CalculateSeed();
    return generator.Generate();
}

// A generated map built by a renderer in Release mode, with a sun and a camera framing it from the
// isometric corner.
struct MapScene {
    MapScene(int size, int maxHeight) {
        RegisterVimbleSceneTypes();
        TheWindow();
        engine::Screen::SetSize(kWidth, kHeight);
        auto& store = engine::content::AssetStore::Default();
        map = GenerateMap(store, size, maxHeight);
        engine::Scene& s = engine.scene();
        s.CreateObject("Sun")->AddComponent<engine::render::Light>()->transform().SetLocalEuler({52, -35, 0});
        auto* renderer = s.CreateObject("Map")->AddComponent<VimbleRenderer>();
        renderer->SetMode(VimbleRendererMode::Release);
        renderer->SetMap(map.get());
        renderer->SetPalette(&store.LoadAsset<VimblePalette>("vimble/default-palette.json"));
        renderer->ReloadAll(true);
        const Bounds b = map->GetMapBounds(1);
        const engine::Vector3 centre = (b.min() + b.max()) * 0.5f;
        const float reach = glm::length(b.max() - b.min()) * 0.5f;
        engine::SceneObject* cam = s.CreateObject("Camera");
        auto* camera = cam->AddComponent<engine::render::Camera>();
        camera->fieldOfView = 30;
        camera->farClipPlane = reach * 8;
        const float distance = reach / std::sin(15.0f * engine::math::kDeg2Rad);
        cam->transform().SetPosition(centre + glm::normalize(engine::Vector3(-1, 1.1f, -1)) * distance);
        cam->transform().LookAt(centre);
    }
    std::unique_ptr<VimbleMap> map;
    engine::Engine engine;
};

MapScene& Scene(int which) {
    static std::unique_ptr<MapScene> scenes[2];
    if (!scenes[which])
        scenes[which] = which == 0 ? std::make_unique<MapScene>(0, 0) : std::make_unique<MapScene>(128, 48);
    return *scenes[which];
}

void BM_DrawMap(benchmark::State& state) {
    MapScene& scene = Scene(int(state.range(0)));
    static const std::unique_ptr<engine::render::Renderer> made = bench::RendererOrExit("map draw bench");
    engine::render::Renderer& renderer = *made;
    renderer.options.staticGroups = state.range(1) == 1;
    renderer.Render(scene.engine.scene(), 0);  // prepares the chunks once
    engine::render::gl::Finish();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderer.Render(scene.engine.scene(), 0);
        engine::render::gl::Finish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const auto& s = renderer.stats();
    state.counters["blocks"] = scene.map->GetBlockCount();
    state.counters["vertices"] = double(s.verticesSubmitted);
    state.counters["calls"] = s.drawCalls;
}

// The CPU's part of a frame without changes: preparing (finding that nothing changed), culling and
// listing the chunks.
void BM_DrawListUnchanged(benchmark::State& state) {
    MapScene& scene = Scene(int(state.range(0)));
    const auto* list = engine::render::RenderList::Find(scene.engine.scene());
    const auto* camera = list->cameras().front();
    engine::render::DrawList drawList;
    drawList.Build(*list, *camera, 0);
    for (auto _ : state)
        drawList.Build(*list, *camera, 0);
    state.counters["blocks"] = scene.map->GetBlockCount();
}

}  // namespace

BENCHMARK(BM_DrawListUnchanged)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Args: map (0 the sample map, 1 full size), static groups (1) or block by block (0).
BENCHMARK(BM_DrawMap)
    ->ArgNames({"full", "groups"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
