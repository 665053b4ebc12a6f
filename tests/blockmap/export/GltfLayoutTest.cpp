// glTF files in their three layouts (a node per block, merged, instanced) and both containers (.glb,
// .gltf): checked by Khronos' validator and read by assimp, named after the templates, and read back
// as a viewer would, each drawing the same triangles (the merged one without the faces between solid
// blocks, exactly the OBJ file's triangles).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ExportFixture.h"
#include "Landscape.h"
#include "PeerTools.h"
#include "ReadBack.h"
#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/GltfWriter.h"
#include "blockmap/export/MapGeometry.h"
#include "blockmap/export/ObjWriter.h"

using namespace VimbleMapEditor;
using namespace export_test;
using Export::GltfWriter;

namespace {

using Layout = GltfWriter::Layout;
using Container = GltfWriter::Container;

std::string Encode(const Export::BlockGeometry& g, Layout layout, Container container = Container::Binary,
                   GltfWriter::Report* report = nullptr) {
    return GltfWriter::Encode(g, {layout, container}, report);
}

std::vector<std::string> Names(const nlohmann::json& list) {
    std::vector<std::string> names;
    for (const auto& item : list)
        names.push_back(item.value("name", ""));
    return names;
}

// The triangles without what they are drawn with.
std::vector<WorldTriangle> Shapes(std::vector<WorldTriangle> triangles) {
    for (WorldTriangle& t : triangles)
        t.material.clear();
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

}  // namespace

// The fixture (cells of 2 m): grass, grass and stone on the ground, a tree of two boxes turned a
// quarter in the items layer.
TEST(GltfExport, EveryLayoutPassesTheValidatorAndAssimpCountsIt) {
    ExportFixture f(2.0f);
    const auto g = Export::BlockGeometry::Collect(f.root->transform(), &f.map, 2);
    struct Case {
        const char* name;
        Layout layout;
        Container container;
        size_t meshes, nodes;
        std::vector<std::string> meshNames;
        int vertices, faces;  // as assimp reads them: a mesh per primitive, four here
    };
    const Case cases[] = {
        // A mesh per kind of block; a node per block under a node per layer under the map's.
        {"per block",
         Layout::PerBlock,
         Container::Binary,
         3,
         1 + 2 + 4,
         {"Grass", "Stone", "Tree"},
         4 * 24,
         4 * 12},
        {"per block, text", Layout::PerBlock, Container::Text, 3, 7, {"Grass", "Stone", "Tree"}, 96, 48},
        // A mesh per layer: ground without its 8 hidden triangles (and the vertices only they use).
        {"merged",
         Layout::Merged,
         Container::Binary,
         2,
         1 + 2,
         {"Ground", "Items"},
         16 + 20 + 20 + 48,
         28 + 24},
        {"merged, text", Layout::Merged, Container::Text, 2, 3, {"Ground", "Items"}, 104, 52},
        // A node per kind and layer: grass (twice), stone, the tree. assimp does not read the extension
        // and sees each mesh once.
        {"instanced", Layout::Instanced, Container::Binary, 3, 1 + 2 + 3, {"Grass", "Stone", "Tree"}, 96, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GltfWriter::Report report;
        const std::string bytes = Encode(g, c.layout, c.container, &report);
        const GltfFile file = GltfFile::Read(bytes);
        EXPECT_EQ(report.meshes, c.meshes);
        EXPECT_EQ(report.nodes, c.nodes);
        EXPECT_EQ(report.materials, 4u);
        EXPECT_EQ(file.json["nodes"].size(), c.nodes);
        EXPECT_EQ(Names(file.json["meshes"]), c.meshNames);
        EXPECT_EQ(Names(file.json["materials"]),
                  (std::vector<std::string>{"Grass", "Stone", "Tree: Trunk", "Tree: Crown"}));
        EXPECT_EQ(Names(file.json["nodes"])[0], "Fixture");
        EXPECT_EQ(InsideOutTriangles(file), 0);
        EXPECT_EQ(c.container == Container::Binary, bytes.rfind("glTF", 0) == 0);

        const auto path = Scratch(std::string("fixture-") + std::to_string(&c - cases) +
                                  (c.container == Container::Binary ? ".glb" : ".gltf"));
        WriteFile(path, bytes);
        if (!HasValidator()) GTEST_SKIP() << "node or the glTF validator is missing; run scripts/setup";
        std::string output;
        const nlohmann::json verdict = Validate(path, output);
        ASSERT_FALSE(verdict.is_null()) << output;
        EXPECT_EQ(verdict["numErrors"], 0) << output;
        EXPECT_EQ(verdict["numWarnings"], 0) << output;

        if (!HasCommand("assimp")) GTEST_SKIP() << "assimp is not installed; run scripts/setup";
        const AssimpCounts counts = AssimpInfo(path, output);
        EXPECT_EQ(counts.nodes, static_cast<int>(c.nodes)) << output;
        EXPECT_EQ(counts.meshes, 4) << output;
        EXPECT_EQ(counts.vertices, c.vertices) << output;
        EXPECT_EQ(counts.faces, c.faces) << output;
    }
}

// Placed in cells × cell size, y up, z turned round: the block at cell (0, 1, 0) stands 2 up; the tree at
// (1, 1, 0) turned 90 degrees about y keeps that turn's axis; the instances carry the same placements.
TEST(GltfExport, NodesAndInstancesPlaceTheBlocks) {
    ExportFixture f(2.0f);
    const auto g = Export::BlockGeometry::Collect(f.root->transform(), &f.map, 2);
    const nlohmann::json nodes = GltfFile::Read(Encode(g, Layout::PerBlock)).json["nodes"];
    EXPECT_EQ(nodes[1]["name"], "Ground");
    EXPECT_EQ(nodes[1]["children"], nlohmann::json::array({2, 3, 4}));
    EXPECT_EQ(nodes[3]["translation"], nlohmann::json::array({2.0, 0.0, 0.0}));
    EXPECT_EQ(nodes[4]["translation"], nlohmann::json::array({0.0, 2.0, 0.0}));
    EXPECT_EQ(nodes[6]["translation"], nlohmann::json::array({2.0, 2.0, 0.0}));
    EXPECT_NEAR(nodes[6]["rotation"][1].get<double>(), -std::sqrt(0.5), 1e-6);
    EXPECT_EQ(nodes[6]["scale"], nlohmann::json::array({2.0, 2.0, 2.0}));

    const GltfFile instanced = GltfFile::Read(Encode(g, Layout::Instanced));
    const nlohmann::json& j = instanced.json;
    EXPECT_EQ(j["extensionsUsed"], nlohmann::json::array({"EXT_mesh_gpu_instancing"}));
    EXPECT_FALSE(j.contains("extensionsRequired")) << "a tool without the extension still opens the file";
    // [root, Ground, its grass and stone, Items, its tree]
    EXPECT_EQ(Names(j["nodes"]),
              (std::vector<std::string>{"Fixture", "Ground", "Grass", "Stone", "Items", "Tree"}));
    size_t instances = 0;
    for (const auto& node : j["nodes"]) {
        if (!node.contains("extensions")) continue;
        const auto& attributes = node["extensions"]["EXT_mesh_gpu_instancing"]["attributes"];
        const size_t count = j["accessors"][attributes["TRANSLATION"].get<int>()]["count"];
        for (const auto& [name, accessor] : attributes.items()) {
            SCOPED_TRACE(node["name"].get<std::string>() + " " + name);
            const auto& a = j["accessors"][accessor.get<int>()];
            EXPECT_EQ(a["componentType"], 5126);
            EXPECT_EQ(a["type"], name == "ROTATION" ? "VEC4" : "VEC3");
            EXPECT_EQ(a["count"], count);
        }
        if (attributes.contains("ROTATION")) {
            const std::vector<double> q = instanced.Accessor(attributes["ROTATION"]);
            for (size_t i = 0; i < q.size(); i += 4)
                EXPECT_NEAR(q[i] * q[i] + q[i + 1] * q[i + 1] + q[i + 2] * q[i + 2] + q[i + 3] * q[i + 3], 1,
                            1e-6);
        }
        instances += count;
    }
    EXPECT_EQ(instances, 4u);
    // The grass is not turned: its node needs no rotation; the tree's does.
    EXPECT_FALSE(j["nodes"][2]["extensions"]["EXT_mesh_gpu_instancing"]["attributes"].contains("ROTATION"));
    EXPECT_TRUE(j["nodes"][5]["extensions"]["EXT_mesh_gpu_instancing"]["attributes"].contains("ROTATION"));
}

// Read back as a viewer would, every layout draws the same triangles as a node per block does, the
// merged one less the faces between solid blocks: exactly the OBJ file's. Over the fixture and a map
// of the default palette (adaptive, random and turned blocks, a fallback, a hidden layer).
TEST(GltfExport, EveryLayoutDrawsTheSameTriangles) {
    ExportFixture fixture(2.0f);
    DefaultPalette palette;
    const auto landscape = Landscape();
    struct Case {
        const char* name;
        Export::BlockGeometry geometry;
        size_t hidden;  // triangles between solid blocks
    };
    const Case cases[] = {
        {"fixture", Export::BlockGeometry::Collect(fixture.root->transform(), &fixture.map, 2), 8},
        {"landscape", Export::MapGeometry::Build(*landscape, *palette.palette, 0.5f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<WorldTriangle> perBlock =
            WorldTriangles(GltfFile::Read(Encode(c.geometry, Layout::PerBlock)));
        ASSERT_FALSE(perBlock.empty());
        EXPECT_TRUE(SameTriangles(
            WorldTriangles(GltfFile::Read(Encode(c.geometry, Layout::PerBlock, Container::Text))), perBlock));
        EXPECT_TRUE(
            SameTriangles(WorldTriangles(GltfFile::Read(Encode(c.geometry, Layout::Instanced))), perBlock));
        EXPECT_TRUE(SameTriangles(
            WorldTriangles(GltfFile::Read(Encode(c.geometry, Layout::Instanced, Container::Text))),
            perBlock));

        GltfWriter::Report report;
        const std::vector<WorldTriangle> merged =
            WorldTriangles(GltfFile::Read(Encode(c.geometry, Layout::Merged, Container::Binary, &report)));
        EXPECT_EQ(merged.size() + report.hiddenTriangles, perBlock.size());
        if (c.hidden) {
            EXPECT_EQ(report.hiddenTriangles, c.hidden);
        }
        EXPECT_GT(report.hiddenTriangles, 0u);
        EXPECT_TRUE(std::includes(perBlock.begin(), perBlock.end(), merged.begin(), merged.end()))
            << "merging moves nothing, it only leaves hidden faces out";
        std::string obj, mtl;
        Export::ObjWriter::Encode(c.geometry, "x.mtl", obj, mtl);
        EXPECT_TRUE(SameTriangles(Shapes(merged), ObjTriangles(obj)));
    }
}

// A colour drawn only on faces between solid blocks (a stone in the middle of a cube of grass) has no
// material in the merged file, and the primitives name the materials that are left by their places.
TEST(GltfExport, MergedFilesLeaveOutMaterialsOnlyHiddenFacesUse) {
    ExportFixture f;
    Core::VimbleLayer& ground = *f.map[0];
    ground.Blocks.clear();
    f.map.RemoveLayer(1);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z) {
                auto b = std::make_unique<Core::VimbleBlock>();
                b->SetPosition({x, y, z});
                b->SetIndex(x == 1 && y == 1 && z == 1 ? 1 : 0);  // stone in the middle, grass round it
                ground.Blocks.push_back(std::move(b));
            }
    f.Build(1);
    const auto g = Export::BlockGeometry::Collect(f.root->transform(), &f.map, 1);
    GltfWriter::Report report;
    const GltfFile merged = GltfFile::Read(Encode(g, Layout::Merged, Container::Binary, &report));
    EXPECT_EQ(Names(merged.json["materials"]), std::vector<std::string>{"Grass"});
    EXPECT_EQ(report.materials, 1u);
    EXPECT_EQ(report.triangles, 6u * 9 * 2);  // the cube's outside
    for (const auto& p : merged.json["meshes"][0]["primitives"])
        EXPECT_EQ(p["material"], 0);
    // The other layouts draw the stone's mesh: both materials stay.
    EXPECT_EQ(Names(GltfFile::Read(Encode(g, Layout::PerBlock)).json["materials"]),
              (std::vector<std::string>{"Grass", "Stone"}));

    const auto path = Scratch("hidden-stone.glb");
    WriteFile(path, Encode(g, Layout::Merged));
    if (!HasValidator()) GTEST_SKIP() << "node or the glTF validator is missing; run scripts/setup";
    std::string output;
    const nlohmann::json verdict = Validate(path, output);
    ASSERT_FALSE(verdict.is_null()) << output;
    EXPECT_EQ(verdict["numErrors"], 0) << output;
    EXPECT_TRUE(verdict["messages"].empty()) << output;  // no unused material either
}
