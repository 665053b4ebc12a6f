#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticGroup.h"

using namespace engine;
using namespace engine::render;

namespace {

// One drawn piece: a face slice of a grid box (0 … 5) or a whole mesh (10 + mesh kind), and its
// instance record.
struct Piece {
    int kind;
    std::string bytes;
    bool operator<(const Piece& o) const { return kind != o.kind ? kind < o.kind : bytes < o.bytes; }
    bool operator==(const Piece& o) const = default;
};

// Failures print what the piece is and where, not its bytes.
void PrintTo(const Piece& p, std::ostream* os) {
    MeshInstance i;
    std::memcpy(&i, p.bytes.data(), sizeof i);
    *os << (p.kind < 10 ? "face " : "mesh ") << (p.kind % 10) << " at (" << i.row0[3] << ", " << i.row1[3]
        << ", " << i.row2[3] << ")";
}

std::string Bytes(const MeshInstance& i) {
    return std::string(reinterpret_cast<const char*>(&i), sizeof i);
}

// A camera far back looking along +Z at a group of unit cells around the origin.
class StaticGroupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::SetSize(800, 600);
        SceneObject* cam = engine.scene().CreateObject("Camera");
        cam->transform().SetLocalPosition({0, 0, -60});
        camera = cam->AddComponent<Camera>();
        camera->farClipPlane = 500;
        root = engine.scene().CreateObject("Map");
        group = root->AddComponent<StaticGroup>();
        group->gridCell = 1;
        group->chunkSize = 4;
    }
    void TearDown() override { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); }

    ShapeRenderer* Box(Vector3 position, Transform* parent = nullptr, Color color = {0.5f, 0.6f, 0.7f, 1}) {
        SceneObject* o = engine.scene().CreateObject("Box", parent ? parent : &root->transform());
        o->transform().SetLocalPosition(position);
        auto* r = o->AddComponent<ShapeRenderer>();
        r->color = color;
        return r;
    }
    void Cube(int n, Vector3 origin = {0, 0, 0}) {
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z)
                    Box(origin + Vector3(x, y, z));
    }

    std::vector<Piece> Drawn() {
        list.useStaticGroups = true;
        list.Build(RenderList::Of(engine.scene()), *camera, 0);
        std::vector<Piece> out;
        for (const StaticChunk* c : list.staticChunks()) {
            for (int f = 0; f < kBoxFaceCount; ++f)
                for (uint32_t i = 0; i < c->faces[size_t(f)].count; ++i)
                    out.push_back({f, Bytes(c->instances[c->faces[size_t(f)].first + i])});
            for (int k = 0; k < kPrimitiveMeshCount; ++k)
                for (uint32_t i = 0; i < c->meshes[size_t(k)].count; ++i)
                    out.push_back({10 + k, Bytes(c->instances[c->meshes[size_t(k)].first + i])});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // What a group made afresh over the same objects draws.
    std::vector<Piece> DrawnAfresh() {
        group->SetEnabled(false);
        group->SetEnabled(true);
        return Drawn();
    }
    int Faces(const std::vector<Piece>& pieces) {
        return int(std::count_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.kind < 10; }));
    }
    // The instance records the draw list gives the same renderers drawn one by one.
    std::vector<std::string> OneByOne() {
        list.useStaticGroups = false;
        list.Build(RenderList::Of(engine.scene()), *camera, 0);
        std::vector<std::string> out;
        for (const MeshInstance& i : list.instances())
            out.push_back(Bytes(i));
        std::sort(out.begin(), out.end());
        return out;
    }

    Engine engine;
    Camera* camera = nullptr;
    SceneObject* root = nullptr;
    StaticGroup* group = nullptr;
    DrawList list;
};

}  // namespace

TEST_F(StaticGroupTest, FacesBetweenGridBoxesAreLeftOut) {
    Cube(3);
    const auto pieces = Drawn();
    EXPECT_EQ(Faces(pieces), 6 * 9);  // the outside of the cube only
    EXPECT_EQ(pieces.size(), 54u);
    size_t hidden = 0;
    for (const StaticChunk* c : list.staticChunks())
        hidden += c->facesHidden;
    EXPECT_EQ(hidden, 27u * 6 - 54);
    EXPECT_TRUE(RenderList::Of(engine.scene()).renderers().empty());  // all drawn by the group
}

TEST_F(StaticGroupTest, EveryFaceDrawnIsTheRecordOfItsBoxDrawnWhole) {
    Cube(2);
    Box({5, 0, 0});
    const auto pieces = Drawn();
    std::vector<std::string> faceOwners;
    for (const Piece& p : pieces)
        faceOwners.push_back(p.bytes);
    std::sort(faceOwners.begin(), faceOwners.end());
    faceOwners.erase(std::unique(faceOwners.begin(), faceOwners.end()), faceOwners.end());
    EXPECT_EQ(faceOwners, OneByOne());
    EXPECT_EQ(Faces(pieces), 8 * 3 + 6);
}

TEST_F(StaticGroupTest, OnlyBoxesThatFillOneCellCoverTheirNeighbours) {
    struct Case {
        const char* what;
        std::function<void(ShapeRenderer&)> change;
        bool grid;
    };
    const std::vector<Case> cases = {
        {"a quarter turn", [](ShapeRenderer& r) { r.transform().SetLocalEuler({90, 0, 270}); }, true},
        {"turned by 45 degrees", [](ShapeRenderer& r) { r.transform().SetLocalEuler({0, 45, 0}); }, false},
        {"smaller than a cell", [](ShapeRenderer& r) { r.transform().SetLocalScale({1, 0.9f, 1}); }, false},
        {"off the cell centre", [](ShapeRenderer& r) { r.transform().SetLocalPosition({1, 0.5f, 0}); }, false},
        {"blended", [](ShapeRenderer& r) { r.color.a = 0.5f; }, false},
        {"a sphere", [](ShapeRenderer& r) { r.mesh = PrimitiveMesh::Sphere; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine fresh;
        // Two boxes side by side along x; the second is changed.
        SceneObject* map = fresh.scene().CreateObject("Map");
        auto* g = map->AddComponent<StaticGroup>();
        g->gridCell = 1;
        for (float x : {0.0f, 1.0f}) {
            SceneObject* o = fresh.scene().CreateObject("Box", &map->transform());
            o->transform().SetLocalPosition({x, 0, 0});
            o->AddComponent<ShapeRenderer>();
        }
        c.change(*g->renderers()[1]);
        g->Prepare();
        size_t faces = 0, whole = 0, hidden = 0;
        for (const auto& chunk : g->chunks()) {
            for (const InstanceSlice& s : chunk->faces)
                faces += s.count;
            for (const InstanceSlice& s : chunk->meshes)
                whole += s.count;
            hidden += chunk->facesHidden;
        }
        if (c.grid) {
            EXPECT_EQ(faces, 10u);
            EXPECT_EQ(hidden, 2u);
        } else {
            // The first box keeps all six faces; the second is drawn whole (or blended, each frame).
            EXPECT_EQ(faces, 6u);
            EXPECT_EQ(hidden, 0u);
            EXPECT_EQ(whole, c.what == std::string("blended") ? 0u : 1u);
        }
    }
}

TEST_F(StaticGroupTest, ChangesAreFoundAndPrepareOnlyTheirChunks) {
    Cube(3);            // chunk (0, 0, 0) with chunk size 4
    Box({12, 0, 0});    // chunk (3, 0, 0)
    Box({-12, 0, 0});   // chunk (-3, 0, 0)
    Drawn();
    ASSERT_EQ(group->chunks().size(), 3u);
    ShapeRenderer* far = group->renderers().back();
    struct Case {
        const char* what;
        std::function<void()> edit;
        uint32_t chunks;  // prepared again
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, 0},
        {"a block moved within its chunk", [&] { far->transform().SetLocalPosition({-11, 0, 0}); }, 1},
        {"a block turned", [&] { far->transform().SetLocalEuler({0, 90, 0}); }, 1},
        {"a block scaled", [&] { far->transform().SetLocalScale({0.5f, 0.5f, 0.5f}); }, 1},
        {"a colour changed in place", [&] { far->color = {1, 0, 0, 1}; }, 1},
        {"a mesh changed in place", [&] { far->mesh = PrimitiveMesh::Cylinder; }, 1},
        {"a block switched off", [&] { far->object().SetActive(false); }, 1},
        {"a block switched on", [&] { far->object().SetActive(true); }, 1},
        {"a block added", [&] { Box({13, 1, 0}); }, 1},
        {"a block destroyed", [&] { engine.scene().DestroyImmediate(&group->renderers()[5]->object()); }, 1},
        {"a block moved into another chunk", [&] { far->transform().SetLocalPosition({0, 0, -5}); }, 2},
        {"a block taken out of the group",
         [&] { far->transform().SetParent(nullptr); }, 1},
        {"a block put back", [&] { far->transform().SetParent(&root->transform()); }, 1},
        {"the whole group moved", [&] { root->transform().SetLocalPosition({0, 1, 0}); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        const auto after = Drawn();
        EXPECT_EQ(list.chunksPrepared(), c.chunks);
        EXPECT_EQ(after, DrawnAfresh());
    }
    EXPECT_EQ(RenderList::Of(engine.scene()).renderers().size(), 0u);
}

TEST_F(StaticGroupTest, NeighboursOfAChangedCellArePreparedAgainAcrossChunkBorders) {
    Box({3, 0, 0});  // the last cell of chunk 0 along x
    ShapeRenderer* right = Box({4, 0, 0});  // the first cell of chunk 1
    EXPECT_EQ(Faces(Drawn()), 10);
    right->object().SetActive(false);
    const auto after = Drawn();
    EXPECT_EQ(list.chunksPrepared(), 2u);
    EXPECT_EQ(Faces(after), 6);
    EXPECT_EQ(after, DrawnAfresh());
}

TEST_F(StaticGroupTest, RenderersFindTheirDrawerWhenGroupsComeAndGo) {
    ShapeRenderer* inside = Box({0, 0, 0});
    SceneObject* sub = engine.scene().CreateObject("Sub", &root->transform());
    ShapeRenderer* nested = Box({2, 0, 0}, &sub->transform());
    ShapeRenderer* loose = nullptr;
    {
        SceneObject* o = engine.scene().CreateObject("Loose");
        loose = o->AddComponent<ShapeRenderer>();
    }
    RenderList& rl = RenderList::Of(engine.scene());
    EXPECT_EQ(group->renderers().size(), 2u);
    EXPECT_EQ(rl.renderers(), std::vector<ShapeRenderer*>{loose});

    auto* inner = sub->AddComponent<StaticGroup>();  // takes over its subtree
    EXPECT_EQ(group->renderers(), std::vector<ShapeRenderer*>{inside});
    EXPECT_EQ(inner->renderers(), std::vector<ShapeRenderer*>{nested});

    engine.scene().DestroyImmediate(inner);  // its renderer goes back up
    EXPECT_EQ(group->renderers().size(), 2u);

    group->SetEnabled(false);  // both are drawn loose again
    EXPECT_EQ(rl.renderers().size(), 3u);
    group->SetEnabled(true);
    EXPECT_EQ(rl.renderers().size(), 1u);

    root->SetActive(false);  // nobody draws what is switched off
    EXPECT_EQ(rl.renderers().size(), 1u);
    EXPECT_TRUE(rl.groups().empty());
    root->SetActive(true);
    EXPECT_EQ(group->renderers().size(), 2u);
    engine.scene().DestroyImmediate(root);
    EXPECT_EQ(rl.renderers(), std::vector<ShapeRenderer*>{loose});
}
