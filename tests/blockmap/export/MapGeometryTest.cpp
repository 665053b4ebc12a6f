// What a map draws, read block by block from its records (MapGeometry), against what a map renderer
// builds of it in a scene and BlockGeometry::Collect reads back: the same layers, blocks, kinds of
// block, placements, solid cells and random choices, with the default palette's special blocks at work.

#include <gtest/gtest.h>

#include "Landscape.h"

#include <memory>
#include <set>

#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/MapGeometry.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"

using namespace VimbleMapEditor;
using namespace export_test;

namespace {

// ForEachBlock hands over the layer index beside the block, so the pair is kept together here; a
// flat list can then be compared entry by entry.
struct Drawn {
    size_t layer;
    Export::PlacedBlock block;
};

// Copies the blocks in the order of the walk. That order is part of what the first test checks,
// since it pairs entry i of one geometry with entry i of the other.
std::vector<Drawn> Blocks(const Export::BlockGeometry& g) {
    std::vector<Drawn> out;
    g.ForEachBlock([&](size_t l, const Export::PlacedBlock& b) { out.push_back({l, b}); });
    return out;
}

}  // namespace

TEST(MapGeometry, DrawsWhatABuildOfTheMapDraws) {
    // Declared outside the loop so that both ways of drawing use one palette, which belongs to the
    // store in f and must outlive them.
    DefaultPalette f;
    for (const float cell : {1.0f, 0.5f}) {
        SCOPED_TRACE(cell);
        // Two equal maps, because building writes random choices into the records: with a shared
        // map the second build would find the first one's choices instead of drawing its own.
        const auto streamed = Landscape(), built = Landscape();
        engine::Random::Seed(11);
        const Export::BlockGeometry g = Export::MapGeometry::Build(*streamed, *f.palette, cell);

        // Seeding again with the same number restarts the sequence, so the results agree only if
        // both ways make their draws in the same order, those for the hidden flowers included.
        engine::Random::Seed(11);
        engine::Engine engine;
        engine::SceneObject* root = engine.scene().CreateObject("Landscape");
        auto* renderer = root->AddComponent<Core::VimbleRenderer>();
        renderer->SetMode(Core::VimbleRendererMode::Release);
        renderer->SetPalette(f.palette);
        renderer->SetCellSize(cell);
        // The renderer gets a bare pointer; built is declared before the engine and so is
        // destroyed after it.
        renderer->SetMap(built.get());
        renderer->ReloadAll(true);
        const Export::BlockGeometry reference =
            Export::BlockGeometry::Collect(root->transform(), built.get(), renderer->CellSize());

        // Shown layers only, named, each with the blocks that draw something.
        ASSERT_EQ(g.layers.size(), reference.layers.size());
        // Landscape adds four layers and hides one.
        ASSERT_EQ(g.layers.size(), 3u);
        for (size_t l = 0; l < g.layers.size(); ++l) {
            EXPECT_EQ(g.layers[l].name, reference.layers[l].name);
            EXPECT_EQ(g.layers[l].source, reference.layers[l].source);
            EXPECT_EQ(g.layers[l].blocks, reference.layers[l].blocks) << g.layers[l].name;
        }
        EXPECT_EQ(g.name, "Landscape");

        const std::vector<Drawn> a = Blocks(g), b = Blocks(reference);
        // These sizes must match before the loop below indexes both lists with one i.
        ASSERT_EQ(a.size(), b.size());
        ASSERT_EQ(a.size(), g.BlockCount());
        EXPECT_EQ(Blocks(g).size(), a.size()) << "a second walk gives the same blocks";
        size_t solid = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            const Export::PlacedBlock &x = a[i].block, &y = b[i].block;
            EXPECT_EQ(a[i].layer, b[i].layer);
            EXPECT_EQ(x.record, y.record);
            EXPECT_EQ(x.position, y.position);
            EXPECT_EQ(x.rotation, y.rotation);
            EXPECT_EQ(x.scale, y.scale);
            EXPECT_EQ(x.solid, y.solid);
            if (x.solid) {
                EXPECT_EQ(x.cell, y.cell);
                ++solid;
            }
            // Shape numbers are not compared, as each geometry indexes its own list; what counts
            // is that the parts they lead to are the same, in the same order.
            const auto& px = g.shapes[static_cast<size_t>(x.shape)].parts;
            const auto& py = reference.shapes[static_cast<size_t>(y.shape)].parts;
            ASSERT_EQ(px.size(), py.size());
            for (size_t k = 0; k < px.size(); ++k) {
                EXPECT_EQ(px[k].mesh, py[k].mesh);
                EXPECT_EQ(px[k].colour, py[k].colour);
                EXPECT_EQ(px[k].local, py[k].local);
            }
        }
        // Guards against a loop that compared hardly any cells. The ground alone has 156 records:
        // 16 columns of height 1, 16 of 2, 16 of 3 and 15 of 4.
        EXPECT_GT(solid, 100u);
        // Records lie at x 0 to 8, y 0 to 6 and z 0 to 6, so the scan also asks about cells beyond
        // the map on every side.
        for (int x = -1; x <= 10; ++x)
            for (int y = -1; y <= 7; ++y)
                for (int z = -1; z <= 8; ++z)
                    ASSERT_EQ(g.SolidAt({x, y, z}), reference.SolidAt({x, y, z}))
                        << x << " " << y << " " << z;

        // The records hold the same choices afterwards: random variants and turns, adaptive turns of 0.
        for (int l = 0; l < streamed->LayerCount(); ++l)
            for (size_t j = 0; j < (*streamed)[l]->Blocks.size(); ++j) {
                // Goes through all layers, the hidden one too, and the null record at the end of
                // the items, which must still be null in both maps.
                const Core::VimbleBlock* p = (*streamed)[l]->Blocks[j].get();
                const Core::VimbleBlock* q = (*built)[l]->Blocks[j].get();
                ASSERT_EQ(p == nullptr, q == nullptr);
                if (!p) continue;
                EXPECT_EQ(p->Data(), q->Data()) << l << "/" << j;
                EXPECT_EQ(p->RotZ(), q->RotZ()) << l << "/" << j;
            }
    }
}

// Kinds of block are named after their templates and the variants their special blocks chose, their
// parts after the objects that draw them.
TEST(MapGeometry, NamesKindsAfterTemplatesAndVariants) {
    DefaultPalette f;
    const auto map = Landscape();
    // No seed is set, so the names expected below must not hang on a random draw.
    const Export::BlockGeometry g = Export::MapGeometry::Build(*map, *f.palette, 1);
    std::set<std::string> kinds, parts;
    for (const Export::BlockShape& shape : g.shapes) {
        kinds.insert(shape.name);
        for (const Export::BlockPart& part : shape.parts)
            parts.insert(part.name);
    }
    // A column of height 3 has sand at y 0 and grass edges at y 1 and 2; the one at y 1 lies under
    // other ground and gives the dirt variant. Missing comes from index 99.
    for (const char* kind :
         {"Sand", "Grass Edge: Grass", "Grass Edge: Dirt", "Water", "Tree", "Rock", "Missing"})
        EXPECT_TRUE(kinds.count(kind)) << kind;
    EXPECT_TRUE(kinds.count("Flowers: Flower White")) << "the choice kept in the record: variant 2";
    for (const char* part :
         {"Sand", "Dirt", "Tree: Trunk", "Tree: Crown", "Rock: Boulder", "Flower White: Blossom"})
        EXPECT_TRUE(parts.count(part)) << part;
    for (const std::string& kind : kinds)
        EXPECT_EQ(kind.find("Flowers: Flowers"), std::string::npos) << kind;
}
