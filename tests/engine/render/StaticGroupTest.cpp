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

// One drawn piece: a face of a box (0 … 5, the box mesh's face) or a whole mesh (10 + mesh kind), and
// its instance record (with the alpha a face record uses for its face put back to opaque).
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
        for (const StaticDraw& draw : list.staticChunks()) {
            const StaticChunk* c = draw.chunk;
            for (int d = 0; d < kBoxFaceCount; ++d)
                for (uint32_t i = 0; i < c->faces[size_t(d)].count; ++i) {
                    MeshInstance face = c->instances[c->faces[size_t(d)].first + i];
                    const int f = face.color[3];
                    face.color[3] = 255;
                    out.push_back({f, Bytes(face)});
                }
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
    for (const StaticDraw& draw : list.staticChunks())
        hidden += draw.chunk->facesHidden;
    EXPECT_EQ(hidden, 27u * 6 - 54);
    EXPECT_TRUE(RenderList::Of(engine.scene()).renderers().empty());  // all drawn by the group
}

// A cube of 3 without its middle box draws the six faces around the hole as well, unless the group
// is told the middle cell is covered: then it draws exactly what the whole cube draws. A covered cell
// hides only grid boxes' faces against it.
TEST_F(StaticGroupTest, CellsCoveredWithoutABoxHideTheFacesAgainstThem) {
    Cube(3);
    const auto whole = Drawn();
    SceneObject* middle = nullptr;
    for (Transform* t : root->transform().children())
        if (t->localPosition() == Vector3(1, 1, 1)) middle = &t->object();
    ASSERT_NE(middle, nullptr);
    engine.scene().DestroyImmediate(middle);
    const auto hollow = DrawnAfresh();
    EXPECT_EQ(Faces(hollow), Faces(whole) + 6);
    group->coveredCell = [](int64_t i, int64_t j, int64_t k) { return i == 1 && j == 1 && k == 1; };
    EXPECT_EQ(DrawnAfresh(), whole);

    // Every cell but the hole covered: the cube's outside goes, the six faces round the hole stay, and
    // a box that is not a grid box (half a cell) keeps all its faces.
    ShapeRenderer* small = Box({10, 0, 0});
    small->transform().SetLocalScale(Vector3(0.5f));
    group->coveredCell = [](int64_t i, int64_t j, int64_t k) { return i != 1 || j != 1 || k != 1; };
    EXPECT_EQ(Faces(DrawnAfresh()), 6 + 6);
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

TEST_F(StaticGroupTest, OnlyBoxesThatFillOneCellCoverTheirNeighboursAndOnlyQuarterTurnedOnesGoByFaces) {
    struct Case {
        const char* what;
        std::function<void(ShapeRenderer&)> change;
        size_t faces, hidden, whole;  // over both boxes; a blended box is drawn each frame instead
    };
    const std::vector<Case> cases = {
        {"a quarter turn",
         [](ShapeRenderer& r) {
             r.transform().SetLocalEuler({90, 0, 270});
         },
         10, 2, 0},
        {"turned by 45 degrees",
         [](ShapeRenderer& r) {
             r.transform().SetLocalEuler({0, 45, 0});
         },
         6, 0, 1},
        {"smaller than a cell",
         [](ShapeRenderer& r) {
             r.transform().SetLocalScale({1, 0.9f, 1});
         },
         12, 0, 0},
        {"off the cell centre",
         [](ShapeRenderer& r) {
             r.transform().SetLocalPosition({1, 0.5f, 0});
         },
         12, 0, 0},
        {"blended", [](ShapeRenderer& r) { r.color.a = 0.5f; }, 6, 0, 0},
        {"a sphere", [](ShapeRenderer& r) { r.mesh = PrimitiveMesh::Sphere; }, 6, 0, 1},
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
        EXPECT_EQ(faces, c.faces);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(whole, c.whole);
    }
}

TEST_F(StaticGroupTest, FaceSlicesTurnedAwayFromTheCameraAreLeftOut) {
    // A row of boxes in front of the camera (which looks along +Z from z = -60, at their height): the
    // faces looking towards -Z are seen, those looking along +Z never; the camera lies between the
    // planes of the tops and the bottoms, so it sees neither; the sides of the row are seen on both
    // ends.
    for (int x = -2; x <= 2; ++x)
        Box({float(x) * 3, 0, 0});
    list.Build(RenderList::Of(engine.scene()), *camera, 0);
    uint8_t mask = 0;
    for (const StaticDraw& d : list.staticChunks())
        mask |= d.faceMask;
    EXPECT_EQ(mask, (1u << 0) | (1u << 1) | (1u << 5));
    // Moving the camera above the boxes shows their tops.
    camera->transform().SetLocalPosition({0, 20, -60});
    list.Build(RenderList::Of(engine.scene()), *camera, 0);
    mask = 0;
    for (const StaticDraw& d : list.staticChunks())
        mask |= d.faceMask;
    EXPECT_EQ(mask & (1u << 2), 1u << 2);
    EXPECT_EQ(mask & (1u << 3), 0u);
}

TEST_F(StaticGroupTest, ChangesAreFoundAndPrepareOnlyTheirChunks) {
    Cube(3);           // chunk (0, 0, 0) with chunk size 4
    Box({12, 0, 0});   // chunk (3, 0, 0)
    Box({-12, 0, 0});  // chunk (-3, 0, 0)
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
        {"a block moved within its chunk",
         [&] {
             far->transform().SetLocalPosition({-11, 0, 0});
         },
         1},
        {"a block turned",
         [&] {
             far->transform().SetLocalEuler({0, 90, 0});
         },
         1},
        {"a block scaled",
         [&] {
             far->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
         },
         1},
        {"a colour changed in place",
         [&] {
             far->color = {1, 0, 0, 1};
         },
         1},
        {"a mesh changed in place", [&] { far->mesh = PrimitiveMesh::Cylinder; }, 1},
        {"a block switched off", [&] { far->object().SetActive(false); }, 1},
        {"a block switched on", [&] { far->object().SetActive(true); }, 1},
        {"a block added",
         [&] {
             Box({13, 1, 0});
         },
         1},
        {"a block destroyed", [&] { engine.scene().DestroyImmediate(&group->renderers()[5]->object()); }, 1},
        {"a block moved into another chunk",
         [&] {
             far->transform().SetLocalPosition({0, 0, -5});
         },
         2},
        {"a block taken out of the group", [&] { far->transform().SetParent(nullptr); }, 1},
        {"a block put back", [&] { far->transform().SetParent(&root->transform()); }, 1},
        {"the whole group moved",
         [&] {
             root->transform().SetLocalPosition({0, 1, 0});
         },
         3},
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
    Box({3, 0, 0});                         // the last cell of chunk 0 along x
    ShapeRenderer* right = Box({4, 0, 0});  // the first cell of chunk 1
    EXPECT_EQ(Faces(Drawn()), 10);
    right->object().SetActive(false);
    const auto after = Drawn();
    EXPECT_EQ(list.chunksPrepared(), 2u);
    EXPECT_EQ(Faces(after), 6);
    EXPECT_EQ(after, DrawnAfresh());
}

TEST_F(StaticGroupTest, InABigGroupAColourChangedInPlaceShowsWithinAFewFrames) {
    // A floor of grid boxes, one more than the renderers read per frame.
    const int n = int(StaticGroup::kFieldChecksPerFrame) + 1;
    group->chunkSize = 1024;
    for (int i = 0; i < n; ++i)
        Box({float(i % 512), 0, float(i / 512)});
    Drawn();
    group->renderers()[0]->color = {1, 0, 0, 1};
    group->renderers()[size_t(n - 1)]->color = {0, 0, 1, 1};
    const auto shows = [](const std::vector<Piece>& pieces, uint8_t r, uint8_t b) {
        return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
            MeshInstance i;
            std::memcpy(&i, p.bytes.data(), sizeof i);
            return i.color[0] == r && i.color[1] == 0 && i.color[2] == b;
        });
    };
    int frames = 1;
    for (auto pieces = Drawn(); !(shows(pieces, 255, 0) && shows(pieces, 0, 255)) && frames < 5;
         pieces = Drawn())
        ++frames;
    EXPECT_LE(frames, 2);  // n renderers are read within two frames
    EXPECT_EQ(Drawn(), DrawnAfresh());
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
