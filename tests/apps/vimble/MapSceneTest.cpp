// The scene `vimble render` draws a map from (MapScene's picture build: objects only for the blocks
// that can show a face) against the whole build that `vimble view` shows: fewer objects, and the same
// records in every static group's chunks, face for face and bit for bit, so the same picture.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/vimble/MapScene.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/render/RenderList.h"
#include "engine/render/StaticGroup.h"
#include "tests/blockmap/export/Landscape.h"

using namespace VimbleMapEditor;

namespace {

// Every record the scene's static groups would draw (faces with the face they name, whole meshes,
// blended shapes), as bytes, sorted.
std::vector<std::string> DrawnRecords(engine::Scene& scene) {
    std::vector<std::string> out;
    const auto bytes = [](const engine::render::MeshInstance& i) {
        return std::string(reinterpret_cast<const char*>(&i), sizeof i);
    };
    for (engine::render::StaticGroup* group : engine::render::RenderList::Of(scene).groups()) {
        group->Prepare();
        for (const auto& chunk : group->chunks())
            for (const engine::render::MeshInstance& i : chunk->instances)
                out.push_back(bytes(i));
        group->ForEachBlended([&](const engine::render::StaticGroup::BlendedInstance& b) {
            out.push_back("blended " + bytes(*b.instance));
        });
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Built {
    std::vector<std::string> records;
    size_t objects = 0;
    bool renderer = false;
};

Built Build(engine::content::AssetStore& store, const std::filesystem::path& file, MapScene::Build build) {
    engine::Random::Seed(5);
    engine::Engine engine;
    MapScene scene(engine, store, file.string(), "", Core::VimbleRendererMode::Release, build);
    return {DrawnRecords(engine.scene()), scene.blockObjects(), scene.renderer() != nullptr};
}

}  // namespace

TEST(MapScene, APictureDrawsWhatTheWholeBuildDraws) {
    export_test::DefaultPalette palette;  // registers the types
    engine::content::AssetStore store(VIMBLE_CONTENT_DIR);
    const auto folder =
        std::filesystem::temp_directory_path() / ("vimble-map-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    // The landscape of the export tests (adaptive edges, random flowers, a hidden layer, a fallback),
    // and a solid block of 12 × 12 × 12 with flowers on top, most of it enclosed.
    const auto landscape = export_test::Landscape();
    Core::VimbleMapFile::Save(*landscape, folder / "landscape.json", store);
    Core::VimbleMap block;
    block.name = "Block";
    Core::VimbleLayer& ground = block.AddLayer("Ground");
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y)
            for (int z = 0; z < 12; ++z)
                export_test::Add(ground, x, y, z, y == 11 ? export_test::kGrassEdge : export_test::kSand);
    Core::VimbleLayer& flowers = block.AddLayer("Flowers");
    for (int x = 0; x < 12; x += 3)
        export_test::Add(flowers, x, 12, 5, export_test::kFlowers);
    Core::VimbleMapFile::Save(block, folder / "block.vmap", store);

    struct Case {
        const char* file;
        size_t enclosed;  // blocks a picture leaves out
    };
    const Case cases[] = {{"landscape.json", 0}, {"block.vmap", 10 * 10 * 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Built whole = Build(store, folder / c.file, MapScene::Build::Whole);
        const Built picture = Build(store, folder / c.file, MapScene::Build::Picture);
        ASSERT_FALSE(whole.records.empty());
        EXPECT_TRUE(whole.records == picture.records)
            << whole.records.size() << " records against " << picture.records.size();
        EXPECT_TRUE(whole.renderer);
        EXPECT_FALSE(picture.renderer) << "a picture's scene lets the renderer and its lookups go";
        if (c.enclosed) {
            EXPECT_EQ(picture.objects + c.enclosed, whole.objects);
        } else {
            EXPECT_LE(picture.objects, whole.objects);
        }
    }
    std::filesystem::remove_all(folder);
}
