// The ways out: .vox written and read back, OBJ read by assimp, the table of formats; the glTF
// layouts are in GltfLayoutTest.cpp, what a map draws in MapGeometryTest.cpp. The peers are
// installed by scripts/setup.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "ExportFixture.h"
#include "PeerTools.h"
#include "ReadBack.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/export/BlockColours.h"
#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ExportFormat.h"
#include "blockmap/export/GltfWriter.h"
#include "blockmap/export/ObjWriter.h"
#include "blockmap/export/VoxFile.h"
#include "engine/core/ContentError.h"
#include "engine/core/Reflection.h"

using namespace VimbleMapEditor;
using namespace export_test;
using Export::VoxFile;

namespace {

// Every block of every layer as (x, y, z, index), sorted, with the layer's name and visibility.
struct LayerContent {
    std::string name;
    bool visible;
    std::vector<std::array<int, 4>> blocks;
    bool operator==(const LayerContent&) const = default;
};
std::vector<LayerContent> Content(const Core::VimbleMap& map) {
    std::vector<LayerContent> out;
    for (int l = 0; l < map.LayerCount(); ++l) {
        LayerContent& c = out.emplace_back(LayerContent{map[l]->LayerName, map[l]->Visible, {}});
        for (const auto& b : map[l]->Blocks)
            if (b) c.blocks.push_back({b->Position().x, b->Position().y, b->Position().z, b->Index()});
        std::sort(c.blocks.begin(), c.blocks.end());
    }
    return out;
}

void AddBlock(Core::VimbleLayer& layer, int x, int y, int z, int index, int rot = 0) {
    auto b = std::make_unique<Core::VimbleBlock>();
    b->SetPosition({x, y, z});
    b->SetIndex(index);
    b->SetRotZ(rot);
    layer.Blocks.push_back(std::move(b));
}

const std::vector<engine::Color> kColours{kGrass, kStone, kTrunk};

}  // namespace

// A map written as .vox and read back holds the same blocks in the same layers, however it had to be
// cut into models of at most 256 cells per axis; the turns of blocks are counted, the format has none.
TEST(VoxExport, RoundTripKeepsEveryVoxel) {
    struct Case {
        const char* name;
        std::function<void(Core::VimbleMap&)> build;
        int models;
        int turned;
    };
    const Case cases[] = {
        {"two layers, one hidden, negative coordinates",
         [](Core::VimbleMap& m) {
             auto& ground = m.AddLayer("Ground");
             for (int x = -3; x < 3; ++x)
                 for (int z = -2; z < 2; ++z)
                     AddBlock(ground, x, (x + z + 10) % 3, z, (x + 10) % 2, x == 1 ? 2 : 0);
             auto& items = m.AddLayer("Trees and rocks");
             items.Visible = false;
             AddBlock(items, 0, 3, 0, 2, 3);
             m.AddLayer("Empty");
         },
         5,   // ground on both sides of x 0 and of z 0, the tree
         5},  // a row of four and the hidden tree
        {"wider and taller than one model",
         [](Core::VimbleMap& m) {
             auto& layer = m.AddLayer("Wide");
             for (int x = -300; x <= 300; x += 150)
                 AddBlock(layer, x, 0, 5, 0);
             AddBlock(layer, 0, 600, -700, 1);
             AddBlock(layer, 255, 255, 255, 1);
             AddBlock(layer, 256, 256, 256, 2);
         },
         6, 0},
        {"the corners of the grid",
         [](Core::VimbleMap& m) {
             auto& layer = m.AddLayer("Corners");
             AddBlock(layer, -32768, 0, -32768, 0);
             AddBlock(layer, 32767, 65535, 32767, 1, 1);
         },
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::VimbleMap map;
        map.name = "Round trip";
        c.build(map);
        VoxFile::WriteReport written;
        const std::string bytes = VoxFile::Encode(map, kColours, kStone, "test.vox", &written);
        EXPECT_EQ(written.models, c.models);
        EXPECT_EQ(written.voxels, map.GetBlockCount());
        EXPECT_EQ(written.turnedBlocks, c.turned);
        VoxFile::ReadReport read;
        const auto back = VoxFile::Decode(bytes, "test.vox", &read);
        EXPECT_EQ(read.raisedBy, 0);
        EXPECT_EQ(back->name, "Round trip");
        EXPECT_EQ(Content(*back), Content(map));
    }
}

// Blocks whose index has no colour of its own share the first index after the palette and come back
// with the index just past the palette, which is drawn with the fallback as before.
TEST(VoxExport, IndicesOutsideThePaletteShareTheFallbackColour) {
    Core::VimbleMap map;
    auto& layer = map.AddLayer("L");
    AddBlock(layer, 0, 0, 0, -1);
    AddBlock(layer, 1, 0, 0, 999);
    AddBlock(layer, 2, 0, 0, 7);  // outside a palette of three, but a colour index of its own
    AddBlock(layer, 3, 0, 0, 1);
    VoxFile::WriteReport written;
    const std::string bytes = VoxFile::Encode(map, kColours, kStone, "test.vox", &written);
    EXPECT_EQ(written.outsidePalette, 3);
    const auto back = VoxFile::Decode(bytes, "test.vox");
    ASSERT_EQ(back->GetBlockCount(), 4);
    std::map<int, int> indexAtX;
    for (const auto& b : (*back)[0]->Blocks)
        indexAtX[b->Position().x] = b->Index();
    EXPECT_EQ(indexAtX, (std::map<int, int>{{0, 3}, {1, 3}, {2, 7}, {3, 1}}));
}

TEST(VoxExport, SharedCellsKeepTheFirstBlockOfTheirLayer) {
    Core::VimbleMap map;
    auto& a = map.AddLayer("A");
    AddBlock(a, 0, 0, 0, 0);
    AddBlock(a, 0, 0, 0, 1, 2);  // left out: its turn is not counted as lost
    a.Blocks.push_back(nullptr);
    auto& b = map.AddLayer("B");
    AddBlock(b, 0, 0, 0, 2);  // another layer may hold the same cell
    VoxFile::WriteReport written;
    const auto back = VoxFile::Decode(VoxFile::Encode(map, kColours, kStone, "t.vox", &written), "t.vox");
    EXPECT_EQ(written.sharedCells, 1);
    EXPECT_EQ(written.missingRecords, 1);
    EXPECT_EQ(written.turnedBlocks, 0);
    ASSERT_EQ(back->LayerCount(), 2);
    ASSERT_EQ((*back)[0]->BlockCount(), 1);
    EXPECT_EQ((*back)[0]->Blocks[0]->Index(), 0);
    EXPECT_EQ((*back)[1]->Blocks[0]->Index(), 2);
}

TEST(VoxExport, RefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* name;
        int paletteSize;
        std::vector<int> indices;
        const char* message;
    };
    const Case cases[] = {
        {"no blocks", 3, {}, "the map has no blocks"},
        {"an entry past 254 in use",
         300,
         {3, 260},
         "uses palette entry 260; a .vox file holds at most 255 colours"},
        {"no colour left for blocks outside the palette", 255, {-1}, "leaves no colour for it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::VimbleMap map;
        auto& layer = map.AddLayer("L");
        for (size_t i = 0; i < c.indices.size(); ++i)
            AddBlock(layer, static_cast<int>(i), 0, 0, c.indices[i]);
        const std::vector<engine::Color> colours(static_cast<size_t>(c.paletteSize), kGrass);
        try {
            VoxFile::Encode(map, colours, kStone, "out.vox");
            ADD_FAILURE() << "no error";
        } catch (const engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("out.vox: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Blocks spread over the grid fall into many pieces, each a transform and a shape of the scene graph;
// what reading stops at is also where writing stops.
TEST(VoxExport, WritesOnlyWhatItReadsBack) {
    // One layer: a root transform and group, the layer's transform and group, two nodes a piece.
    const size_t mostPieces = (VoxFile::MAX_NODE_VISITS - 4) / 2;
    Core::VimbleMap map;
    auto& layer = map.AddLayer("Spread");
    for (size_t i = 0; i < mostPieces; ++i)
        AddBlock(layer, -32768 + 256 * static_cast<int>(i % 256), 256 * static_cast<int>(i / 65536),
                 -32768 + 256 * static_cast<int>(i / 256 % 256), 0);
    VoxFile::WriteReport written;
    const std::string bytes = VoxFile::Encode(map, kColours, kStone, "spread.vox", &written);
    EXPECT_EQ(static_cast<size_t>(written.models), mostPieces);
    EXPECT_EQ(VoxFile::Decode(bytes, "spread.vox")->GetBlockCount(), static_cast<int>(mostPieces));

    AddBlock(layer, 32767, 65535, 32767, 0);  // one piece more
    try {
        VoxFile::Encode(map, kColours, kStone, "spread.vox");
        ADD_FAILURE() << "written";
    } catch (const engine::ContentError& e) {
        EXPECT_NE(
            std::string(e.what()).find("spread.vox: the map's blocks spread over 524287 pieces of up to "
                                       "256 cells a side, a scene graph of 1048578 nodes; a .vox file "
                                       "that can be read back has at most 1048576"),
            std::string::npos)
            << e.what();
    }
}

// Colour index i + 1 holds palette entry i's colour; the fallback's colour fills the rest.
TEST(VoxExport, PaletteChunkHoldsTheTemplateColours) {
    Core::VimbleMap map;
    AddBlock(map.AddLayer("L"), 0, 0, 0, 0);
    const std::string bytes = VoxFile::Encode(map, kColours, kTrunk, "t.vox");
    const size_t rgba = bytes.find("RGBA");
    ASSERT_NE(rgba, std::string::npos);
    auto entry = [&](int colourIndex) {
        const size_t at = rgba + 12 + 4 * static_cast<size_t>(colourIndex - 1);
        return std::array<int, 4>{static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1]),
                                  static_cast<uint8_t>(bytes[at + 2]), static_cast<uint8_t>(bytes[at + 3])};
    };
    EXPECT_EQ(entry(1), (std::array<int, 4>{51, 179, 51, 255}));    // grass
    EXPECT_EQ(entry(2), (std::array<int, 4>{128, 128, 140, 255}));  // stone
    EXPECT_EQ(entry(4), (std::array<int, 4>{115, 77, 26, 255}));    // the fallback (trunk colour)
    EXPECT_EQ(entry(255), entry(4));
}

// Damaged files are refused with a message naming the file; none is read past its end.
TEST(VoxImport, RefusesBrokenFiles) {
    Core::VimbleMap map;
    auto& layer = map.AddLayer("L");
    AddBlock(layer, 0, 0, 0, 0);
    AddBlock(layer, 2, 1, 3, 1);
    const std::string good = VoxFile::Encode(map, kColours, kStone, "good.vox");
    ASSERT_NO_THROW(VoxFile::Decode(good, "good.vox"));

    auto patched = [&](const char* chunk, size_t offset, const std::string& with) {
        std::string bytes = good;
        const size_t at = bytes.find(chunk);
        EXPECT_NE(at, std::string::npos);
        bytes.replace(at + offset, with.size(), with);
        return bytes;
    };
    auto i32 = [](int32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"not a vox file", "PNG\x89" + good.substr(4), "not a .vox file"},
        {"cut short", good.substr(0, good.size() - 7), "MAIN chunk is longer than the file"},
        {"an old version", patched("VOX ", 4, i32(120)), "version 120"},
        {"a model too big", patched("SIZE", 12, i32(300)), "each side must be 1 to 256"},
        {"a voxel outside its model", patched("XYZI", 16, "\x7f"), "outside its size"},
        {"more voxels than bytes", patched("XYZI", 12, i32(1000000)), "more than the chunk holds"},
        {"a chunk longer than its parent", patched("nGRP", 4, i32(1 << 30)), "longer than its parent"},
        {"a shape of a model not there", patched("nSHP", 24, i32(9)), "names model 9"},
        {"a node that is not there", patched("nGRP", 24, i32(77)), "names node 77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            VoxFile::Decode(c.bytes, "bad.vox");
            ADD_FAILURE() << "no error";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.vox: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Damaged files either still read or are refused; nothing else happens (the sanitizer build
    // watches for reads past the end): every single byte turned over, then random runs of damage.
    auto survives = [](const std::string& bytes) {
        try {
            VoxFile::Decode(bytes, "bad.vox");
        } catch (const engine::ContentError&) {
        }
    };
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bytes = good;
        bytes[i] = static_cast<char>(~bytes[i]);
        survives(bytes);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes.erase(at, 1 + random() % 8);
                    break;
                default:
                    bytes.insert(at, std::string(1 + random() % 8, static_cast<char>(random())));
                    break;
            }
            if (bytes.empty()) bytes = "V";
        }
        survives(bytes);
    }
}

namespace raw {

// Pieces of .vox files written by hand, as other tools write them.
std::string Ints(std::initializer_list<int32_t> values) {
    std::string s;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    return s;
}
std::string Chunk(const char* id, const std::string& content) {
    return std::string(id, 4) + Ints({static_cast<int32_t>(content.size()), 0}) + content;
}
std::string Dict(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    std::string s = Ints({static_cast<int32_t>(pairs.size())});
    for (const auto& [k, v] : pairs)
        s += Ints({static_cast<int32_t>(k.size())}) + k + Ints({static_cast<int32_t>(v.size())}) + v;
    return s;
}
std::string File(const std::string& children) {
    return "VOX " + Ints({150}) + "MAIN" + Ints({0, static_cast<int32_t>(children.size())}) + children;
}
// One 3 × 1 × 1 model: voxels at x 0 and 2 with colours 5 and 6.
std::string Model() {
    return Chunk("SIZE", Ints({3, 1, 1})) +
           Chunk("XYZI", Ints({2}) + std::string("\0\0\0\x05\x02\0\0\x06", 8));
}

}  // namespace raw

// Files of other tools: models without a scene graph sit at the origin in one layer, rotations turn
// them, and a model below height 0 raises the whole map.
TEST(VoxImport, ReadsModelsWithoutASceneGraphAndTurnedOnes) {
    using namespace raw;
    {
        const auto map = VoxFile::Decode(File(Model()), "plain.vox");
        ASSERT_EQ(map->LayerCount(), 1);
        EXPECT_EQ(Content(*map)[0].blocks, (std::vector<std::array<int, 4>>{{0, 0, 0, 4}, {2, 0, 0, 5}}));
    }
    {
        // Root transform over a shape, turned so that x becomes the vertical axis (z), at height −5.
        // Rows of the rotation: (0 0 1), (0 1 0), (1 0 0): row 0 has its entry in column 2, row 1 in 1.
        const std::string rotation = std::to_string(2 | (1 << 2));
        const std::string graph =
            Chunk("nTRN", Ints({0}) + Dict({{"_name", "Turned"}}) + Ints({1, -1, 0, 1}) +
                              Dict({{"_r", rotation}, {"_t", "0 0 -5"}})) +
            Chunk("nSHP", Ints({1}) + Dict({}) + Ints({1, 0}) + Dict({}));
        VoxFile::ReadReport report;
        const auto map = VoxFile::Decode(File(Model() + graph), "turned.vox", &report);
        EXPECT_EQ(map->name, "Turned");
        // local x −1 and +1 (size 3 / 2 = 1 off) turn into z −1 and +1 at the translation's z −5:
        // heights −6 and −4, raised by 6 to 0 and 2.
        EXPECT_EQ(report.raisedBy, 6);
        EXPECT_EQ(Content(*map)[0].blocks, (std::vector<std::array<int, 4>>{{0, 0, 0, 4}, {0, 2, 0, 5}}));
    }
}

// A transform's translation is three integers; those of nested transforms add up beyond 32 bits
// without wrapping round, so a voxel far off the grid is refused rather than put somewhere else.
TEST(VoxImport, TranslationsAreThreeIntegersAndAddUpWithoutWrapping) {
    using namespace raw;
    struct Case {
        const char* name;
        std::string outer, inner;  // the translations of the root transform and of the one under it
        const char* message;       // empty: read
        std::vector<std::array<int, 4>> blocks;
        int64_t raisedBy;
    };
    const Case cases[] = {
        {"three integers", "1 2 3", "0 0 0", "", {{0, 3, 2, 4}, {2, 3, 2, 5}}, 0},
        {"one number",
         "5",
         "0 0 0",
         "turned.vox: node 0 has the translation \"5\", not three integers",
         {},
         0},
        {"two numbers",
         "0 0 0",
         "5 6",
         "turned.vox: node 1 has the translation \"5 6\", not three integers",
         {},
         0},
        {"four numbers", "1 2 3 4", "0 0 0", "has the translation \"1 2 3 4\", not three integers", {}, 0},
        {"a trailing space", "1 2 3 ", "0 0 0", "not three integers", {}, 0},
        {"two spaces", "1  2 3", "0 0 0", "not three integers", {}, 0},
        {"nothing", "", "0 0 0", "not three integers", {}, 0},
        {"past 32 bits when added",
         "2147483647 0 0",
         "2147483647 0 0",
         "turned.vox: a voxel lands at (4294967293, 0, 0), outside the map's grid",
         {},
         0},
        {"below 32 bits when added",
         "-2147483648 0 0",
         "-2 0 0",
         "a voxel lands at (-2147483651, 0, 0), outside the map's grid",
         {},
         0},
        {"deep down, raised back",
         "0 0 -2147483648",
         "0 0 -2147483648",
         "",
         {{-1, 0, 0, 4}, {1, 0, 0, 5}},
         4294967296},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string graph =
            Chunk("nTRN", Ints({0}) + Dict({}) + Ints({1, -1, 0, 1}) + Dict({{"_t", c.outer}})) +
            Chunk("nTRN",
                  Ints({1}) + Dict({{"_name", "L"}}) + Ints({2, -1, 0, 1}) + Dict({{"_t", c.inner}})) +
            Chunk("nSHP", Ints({2}) + Dict({}) + Ints({1, 0}) + Dict({}));
        try {
            VoxFile::ReadReport report;
            const auto map = VoxFile::Decode(File(Model() + graph), "turned.vox", &report);
            EXPECT_STREQ(c.message, "") << "read";
            EXPECT_EQ(Content(*map)[0].blocks, c.blocks);
            EXPECT_EQ(report.raisedBy, c.raisedBy);
        } catch (const engine::ContentError& e) {
            EXPECT_NE(std::string(c.message), "") << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// A scene graph that reuses its own groups grows without bound when walked: reading stops.
TEST(VoxImport, RefusesSceneGraphsThatMultiplyThemselves) {
    using namespace raw;
    struct Case {
        const char* name;
        int levels;
        const char* message;
    };
    const Case cases[] = {
        {"two children of one group, 22 times over", 22, "reaches more than"},
        {"a chain deeper than 64", 70, "nests deeper than 64 nodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0: root transform → 1; node k (k ≥ 1) a group over node k + 1, twice in the first case; the
        // last a shape.
        const bool doubling = c.levels < 64;
        std::string graph = Chunk("nTRN", Ints({0}) + Dict({}) + Ints({1, -1, 0, 1}) + Dict({}));
        for (int k = 1; k < c.levels; ++k)
            graph += doubling ? Chunk("nGRP", Ints({k}) + Dict({}) + Ints({2, k + 1, k + 1}))
                              : Chunk("nGRP", Ints({k}) + Dict({}) + Ints({1, k + 1}));
        graph += Chunk("nSHP", Ints({c.levels}) + Dict({}) + Ints({1, 0}) + Dict({}));
        try {
            VoxFile::Decode(File(Model() + graph), "bomb.vox");
            ADD_FAILURE() << "no error";
        } catch (const engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

namespace {

class VariantHolder : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> variant;
    static void Reflect(engine::TypeBuilder& b) { b.Field("variant", &VariantHolder::variant); }
};

}  // namespace

TEST(BlockColours, LargestShapeThenVariants) {
    ExportFixture f;
    engine::Scene& t = f.templates;
    engine::SceneObject* special = t.CreateObject("Special");
    special->AddComponent<VariantHolder>()->variant = f.palette[1];
    engine::SceneObject* nothing = t.CreateObject("Nothing");
    nothing->AddComponent<VariantHolder>()->variant = nothing;  // points at itself: no colour, no loop
    engine::SceneObject* hiddenBig = t.CreateObject("Hidden");
    ExportFixture::Box(t, "Small", kTrunk, &hiddenBig->transform(), Vector3(0), Vector3(0.1f));
    ExportFixture::Box(t, "Big", kGrass, &hiddenBig->transform(), Vector3(0), Vector3(3))->SetActive(false);

    struct Case {
        const engine::SceneObject* root;
        bool found;
        Color colour;
    };
    const Case cases[] = {
        {f.palette[0], true, kGrass}, {f.palette[2], true, kCrown},  // the crown outweighs the trunk
        {special, true, kStone},                                     // no shapes of its own: its variant's
        {nothing, false, Color{}},    {hiddenBig, true, kTrunk},     // a switched-off part is not drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root->name());
        Color colour{};
        EXPECT_EQ(Export::BlockColours::OfTemplate(*c.root, colour), c.found);
        if (c.found) {
            EXPECT_EQ(colour, c.colour);
        }
    }
}

// The solid test and the shapes shared between blocks, named after the block objects and the objects
// that draw their parts.
TEST(BlockGeometry, SharesShapesAndFindsSolidBlocks) {
    ExportFixture f;
    const auto g = Export::BlockGeometry::Collect(f.root->transform(), &f.map, 1);
    ASSERT_EQ(g.layers.size(), 2u);
    ASSERT_EQ(g.shapes.size(), 3u);
    std::vector<std::pair<size_t, int>> blocks;
    g.ForEachBlock([&](size_t layer, const Export::PlacedBlock& b) { blocks.emplace_back(layer, b.shape); });
    EXPECT_EQ(blocks, (std::vector<std::pair<size_t, int>>{{0, 0}, {0, 0}, {0, 1}, {1, 2}}));
    EXPECT_EQ(g.BlockCount(), 4u);
    EXPECT_EQ(g.shapes[2].name, "Tree");
    ASSERT_EQ(g.shapes[2].parts.size(), 2u);
    EXPECT_EQ(g.shapes[2].parts[0].name, "Tree: Trunk");
    EXPECT_EQ(g.shapes[0].parts[0].name, "Grass");
    EXPECT_TRUE(g.SolidAt({0, 0, 0}) && g.SolidAt({1, 0, 0}) && g.SolidAt({0, 1, 0}));
    EXPECT_FALSE(g.SolidAt({1, 1, 0}));  // the tree
    EXPECT_FALSE(Export::BlockGeometry::Collect(f.root->transform(), nullptr, 1).SolidAt({0, 0, 0}));
    // Hidden layers are left out, and a box that does not fill its cell is not solid.
    f.root->transform().GetChild(1)->object().SetActive(false);
    f.root->transform().GetChild(0)->GetChild(2)->SetLocalScale(Vector3(0.9f));
    const auto h = Export::BlockGeometry::Collect(f.root->transform(), &f.map, 1);
    EXPECT_EQ(h.layers.size(), 1u);
    EXPECT_FALSE(h.SolidAt({0, 1, 0}));
}

// Faces between two solid blocks are left out: grass–grass and grass–stone share one face each, so
// 3 × 12 − 4 × 2 triangles of ground, and 24 of the tree. OBJ readers make a vertex of every corner.
TEST(ObjExport, AssimpReadsTheBlocksWithoutTheirSharedFaces) {
    ExportFixture f;
    std::string obj, mtl;
    Export::ObjWriter::Report report;
    Export::ObjWriter::Encode(Export::BlockGeometry::Collect(f.root->transform(), &f.map, 1), "fixture.mtl",
                              obj, mtl, &report);
    EXPECT_EQ(report.triangles, 28u + 24u);
    EXPECT_EQ(report.hiddenTriangles, 8u);
    EXPECT_EQ(report.materials, 4u);
    const auto file = Scratch("fixture.obj");
    WriteFile(file, obj);
    WriteFile(Scratch("fixture.mtl"), mtl);
    EXPECT_NE(obj.find("mtllib fixture.mtl\n"), std::string::npos);
    // Materials after the parts first drawn in them, without white space or colons.
    EXPECT_NE(mtl.find("newmtl Grass\nKd 0.2000 0.7020 0.2000\n"), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("newmtl Tree_Crown\n"), std::string::npos) << mtl;
    EXPECT_NE(obj.find("usemtl Tree_Trunk\n"), std::string::npos);
    EXPECT_EQ(InsideOutTrianglesOfObj(obj), 0);

    if (!HasCommand("assimp")) GTEST_SKIP() << "assimp is not installed; run scripts/setup";
    std::string output;
    const AssimpCounts counts = AssimpInfo(file, output);
    EXPECT_EQ(counts.faces, 52) << output;
    EXPECT_EQ(counts.vertices, 52 * 3) << output;
    EXPECT_EQ(counts.meshes, 4) << output;  // a mesh per object and material
}

// The table of formats: each name once, files with extensions, a writer that makes one file per
// extension and a summary that names the asked file, over the fixture's map and what it draws.
TEST(ExportFormats, EveryFormatOfTheTableWritesItsFiles) {
    ExportFixture f;
    Core::VimblePalette palette;
    for (engine::SceneObject* t : f.palette)
        palette.AddItem(t);
    const Export::BlockGeometry geometry = Export::BlockGeometry::Collect(f.root->transform(), &f.map, 1);
    std::set<std::string> names;
    ASSERT_FALSE(Export::ExportFormats().empty());
    for (const Export::ExportFormat& format : Export::ExportFormats()) {
        SCOPED_TRACE(std::string(format.name));
        EXPECT_TRUE(names.insert(std::string(format.name)).second) << "named twice";
        EXPECT_EQ(Export::FindExportFormat(format.name), &format);
        ASSERT_FALSE(format.extensions.empty());
        ASSERT_NE(format.write, nullptr);
        for (const std::string_view extension : format.extensions) {
            SCOPED_TRACE(std::string(extension));
            EXPECT_EQ(extension.substr(0, 1), ".");
            EXPECT_EQ(Export::FindExportFormatFor(std::filesystem::path("out").replace_extension(extension)),
                      &format)
                << "two formats claim the extension";
            std::vector<std::filesystem::path> files{
                std::filesystem::path("out").replace_extension(extension)};
            for (const std::string_view beside : format.beside) {
                EXPECT_EQ(beside.substr(0, 1), ".");
                files.push_back(std::filesystem::path("out").replace_extension(beside));
            }
            const Export::ExportOutput out =
                format.write({f.map, palette, format.meshes ? &geometry : nullptr, files});
            ASSERT_EQ(out.bytes.size(), files.size());
            for (const std::string& bytes : out.bytes)
                EXPECT_FALSE(bytes.empty());
            EXPECT_EQ(out.summary.rfind(files[0].string() + ": ", 0), 0u) << out.summary;
            EXPECT_EQ(out.summary.back(), '\n');
        }
    }
    EXPECT_EQ(Export::FindExportFormat("fbx"), nullptr);
}

// The format a file's name asks for, and whether a format writes a file of that name.
TEST(ExportFormats, TheExtensionNamesTheFormat) {
    struct Case {
        const char* file;
        const char* format;                // FindExportFormatFor; empty: none
        std::vector<const char*> takenBy;  // the formats whose files may have that name
    };
    const Case cases[] = {
        {"island.glb", "gltf", {"gltf"}},
        {"island.gltf", "gltf", {"gltf"}},
        {"ISLAND.GLB", "gltf", {"gltf"}},
        {"maps/island.obj", "obj", {"obj"}},
        {"island.Vox", "vox", {"vox"}},
        {"island.mtl", "", {}},  // written beside an OBJ file, never asked for
        {"island.png", "", {}},
        {"island.glb.bak", "", {}},
        {"island", "", {"vox", "gltf", "obj"}},  // no extension: any format that is asked for
        {"maps.old/island", "", {"vox", "gltf", "obj"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Export::ExportFormat* found = Export::FindExportFormatFor(c.file);
        EXPECT_EQ(found ? std::string(found->name) : std::string(), c.format);
        std::vector<const char*> takenBy;
        for (const Export::ExportFormat& format : Export::ExportFormats())
            if (Export::ExportFormatTakes(format, c.file)) takenBy.push_back(format.name.data());
        EXPECT_EQ(std::vector<std::string>(takenBy.begin(), takenBy.end()),
                  std::vector<std::string>(c.takenBy.begin(), c.takenBy.end()));
    }
}
