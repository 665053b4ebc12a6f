/*
 * Builds small scenes in front of a fixed camera and checks what the draw list makes of them:
 * batches of instances for the shapes, and separate batches for the particles. A scene's render
 * list, the camera and a time step go into Build, which culls, groups and sorts the shapes and
 * also moves the particle effects on by that step. One test stands apart and checks the primitive
 * meshes themselves, whose bounds the culling relies on. The fixture keeps a single draw list, so
 * a later Build replaces what an earlier one returned.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/MeshData.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShapeRenderer.h"

using namespace engine;
using namespace engine::render;

namespace {

// A camera at the origin looking along +Z, with near 0.3 and far 100.
class DrawListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The 4:3 screen sets the view's width, on which the culling cases' numbers depend. It is
        // shared state, so TearDown puts the default size back.
        Screen::SetSize(800, 600);
        camera = engine.scene().CreateObject("Camera")->AddComponent<Camera>();
        camera->farClipPlane = 100;
    }
    void TearDown() override { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); }

    // The position is local to the parent, and equals the world position only when there is none.
    ShapeRenderer* Add(PrimitiveMesh mesh, Vector3 position, Color color = {1, 1, 1, 1},
                       Transform* parent = nullptr) {
        SceneObject* o = engine.scene().CreateObject("Shape", parent);
        o->transform().SetLocalPosition(position);
        auto* r = o->AddComponent<ShapeRenderer>();
        r->mesh = mesh;
        r->color = color;
        return r;
    }
    // The default of zero seconds leaves particles as they are. The reference is to the fixture's
    // own list: copy out anything that must survive the next Build.
    const DrawList& Build(float particleSeconds = 0) {
        list.Build(RenderList::Of(engine.scene()), *camera, particleSeconds);
        return list;
    }

    Engine engine;
    Camera* camera = nullptr;
    DrawList list;
};

// The fourth number of a row is the translation, which the matrix test compares separately.
Vector3 Row(const float r[4]) {
    return {r[0], r[1], r[2]};
}

}  // namespace

TEST_F(DrawListTest, GroupsObjectsOfOneMeshAndMaterialIntoOneBatch) {
    for (int i = 0; i < 5; ++i)
        Add(PrimitiveMesh::Box, {float(i) - 2, 0, 10}, {0.1f * float(i), 0.5f, 1, 1});
    for (int i = 0; i < 3; ++i)
        Add(PrimitiveMesh::Sphere, {float(i), 1, 12});
    Add(PrimitiveMesh::Box, {0, -1, 8}, {1, 0, 0, 0.5f});  // blended: a batch of its own, drawn last

    const DrawList& d = Build();
    ASSERT_EQ(d.batches().size(), 3u);
    EXPECT_EQ(d.batches()[0].mesh, PrimitiveMesh::Box);
    EXPECT_FALSE(d.batches()[0].transparent);
    EXPECT_EQ(d.batches()[0].count, 5u);
    EXPECT_EQ(d.batches()[1].mesh, PrimitiveMesh::Sphere);
    EXPECT_EQ(d.batches()[1].count, 3u);
    EXPECT_EQ(d.batches()[2].mesh, PrimitiveMesh::Box);
    EXPECT_TRUE(d.batches()[2].transparent);
    // The blended box follows the 5 opaque boxes and 3 spheres in the shared instance array, so
    // its batch starts at index 8.
    EXPECT_EQ(d.batches()[2].first, 8u);
    EXPECT_EQ(d.instances().size(), 9u);
    // Colours travel per instance as 8-bit values.
    const uint8_t* c = d.instances()[d.batches()[2].first].color;
    // An alpha of 0.5 is 127.5 of 255 and must round up to 128, not be cut to 127.
    EXPECT_EQ((std::array<int, 4>{c[0], c[1], c[2], c[3]}), (std::array<int, 4>{255, 0, 0, 128}));
}

TEST_F(DrawListTest, LeavesOutWhatTheCameraCannotSee) {
    struct Case {
        const char* what;
        Vector3 position;
        float scale;
        bool drawn;
    };
    // At distance 10 the view reaches 10 × 0.7698 = 7.698 to the left. The box centred at -8.098
    // has its right face at -7.598, so a test of centres alone would wrongly drop it. The last box
    // is 6 wide: centred at z = -2 it reaches z = 1, past the near plane at 0.3.
    const Case cases[] = {
        {"ahead", {0, 0, 10}, 1, true},
        {"behind", {0, 0, -10}, 1, false},
        {"far to the left", {-50, 0, 10}, 1, false},
        {"far above", {0, 40, 10}, 1, false},
        {"beyond the far plane", {0, 0, 150}, 1, false},
        {"just past the left edge but overlapping it", {-10 * 0.7698f - 0.4f, 0, 10}, 1, true},
        {"its centre behind but big enough to reach in front", {0, 0, -2}, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapeRenderer* r = Add(PrimitiveMesh::Box, c.position);
        r->transform().SetLocalScale(Vector3(c.scale));
        const DrawList& d = Build();
        // An object is considered before it is culled, so the count is 1 whether or not it is
        // drawn.
        EXPECT_EQ(d.consideredCount(), 1u);
        EXPECT_EQ(d.instances().size(), c.drawn ? 1u : 0u);
        EXPECT_EQ(d.culledCount(), c.drawn ? 0u : 1u);
        // The scene lives on through the loop; a shape left behind would be counted in the next
        // case.
        DestroyImmediate(&r->object());
    }
}

TEST_F(DrawListTest, OnlyActiveObjectsWithEnabledRenderersAreConsidered) {
    ShapeRenderer* a = Add(PrimitiveMesh::Box, {0, 0, 10});
    ShapeRenderer* b = Add(PrimitiveMesh::Box, {1, 0, 10});
    ShapeRenderer* child = Add(PrimitiveMesh::Box, {0, 1, 0}, {1, 1, 1, 1}, &b->transform());
    EXPECT_EQ(Build().consideredCount(), 3u);
    a->SetEnabled(false);
    b->object().SetActive(false);  // takes its child along
    EXPECT_EQ(Build().consideredCount(), 0u);
    EXPECT_TRUE(Build().instances().empty());
    b->object().SetActive(true);
    // The second box and its child come back together, while the first stays out because its own
    // renderer is still disabled.
    EXPECT_EQ(Build().consideredCount(), 2u);
    DestroyImmediate(&child->object());
    EXPECT_EQ(Build().consideredCount(), 1u);
}

TEST_F(DrawListTest, InstancesCarryTheFullLocalToWorldMatrix) {
    // Siblings under two parents, interleaved, so that a stale parent matrix would show.
    SceneObject* p1 = engine.scene().CreateObject("P1");
    p1->transform().SetLocalPosition({-2, 0, 10});
    p1->transform().SetLocalEuler({0, 30, 0});
    p1->transform().SetLocalScale({2, 1, 1});
    SceneObject* p2 = engine.scene().CreateObject("P2");
    p2->transform().SetLocalPosition({2, 1, 12});
    std::vector<ShapeRenderer*> shapes;
    for (int i = 0; i < 4; ++i)
        shapes.push_back(Add(PrimitiveMesh::Sphere, {0.5f * float(i), 0, 0}, {1, 1, 1, 1},
                             i % 2 ? &p2->transform() : &p1->transform()));
    // Uneven scaling on a shape below the second parent shows up if rows and columns, or two
    // siblings, are mixed up.
    shapes[1]->transform().SetLocalScale({1, 3, 1});

    const DrawList& d = Build();
    ASSERT_EQ(d.instances().size(), 4u);
    for (size_t i = 0; i < shapes.size(); ++i) {
        // glm indexes a matrix by column first, so row 0 of the instance is m[0][0], m[1][0],
        // m[2][0], with the translation m[3][0] as its fourth number. Comparing by index also
        // relies on one batch keeping the order in which the shapes were created.
        const Matrix4x4 m = shapes[i]->transform().LocalToWorld();
        const MeshInstance& inst = d.instances()[i];
        EXPECT_NEAR(glm::length(Row(inst.row0) - Vector3(m[0][0], m[1][0], m[2][0])), 0, 1e-5f);
        EXPECT_NEAR(glm::length(Row(inst.row1) - Vector3(m[0][1], m[1][1], m[2][1])), 0, 1e-5f);
        EXPECT_NEAR(glm::length(Row(inst.row2) - Vector3(m[0][2], m[1][2], m[2][2])), 0, 1e-5f);
        EXPECT_NEAR(inst.row0[3], m[3][0], 1e-5f);
        EXPECT_NEAR(inst.row1[3], m[3][1], 1e-5f);
        EXPECT_NEAR(inst.row2[3], m[3][2], 1e-5f);
    }
}

TEST_F(DrawListTest, BlendedObjectsAreSortedFarToNear) {
    Add(PrimitiveMesh::Box, {0, 0, 5}, {1, 0, 0, 0.5f});
    Add(PrimitiveMesh::Box, {0, 0, 20}, {0, 1, 0, 0.5f});
    Add(PrimitiveMesh::Box, {0, 0, 10}, {0, 0, 1, 0.5f});
    const DrawList& d = Build();
    ASSERT_EQ(d.instances().size(), 3u);
    // The camera sits at the origin looking along +Z, so an instance's z translation is its depth.
    // Created at 5, 20 and 10, the boxes must come out as 20, 10, 5 for nearer ones to blend over
    // those behind.
    EXPECT_FLOAT_EQ(d.instances()[0].row2[3], 20);
    EXPECT_FLOAT_EQ(d.instances()[1].row2[3], 10);
    EXPECT_FLOAT_EQ(d.instances()[2].row2[3], 5);
}

TEST(MeshDataTest, PrimitivesAreClosedOutwardFacingAndInsideTheirBounds) {
    // The full meshes, then the shadow map's coarse ones, which must also stay inside the full
    // mesh's bounds (the renderer culls both with those) and cost fewer vertices.
    for (int k = 0; k < 2 * kPrimitiveMeshCount; ++k) {
        const auto kind = static_cast<PrimitiveMesh>(k % kPrimitiveMeshCount);
        const bool coarse = k >= kPrimitiveMeshCount;
        SCOPED_TRACE(k);
        const MeshData& full = MeshData::Primitive(kind);
        const MeshData& m = coarse ? MeshData::CoarsePrimitive(kind) : full;
        // Box, plane and quad are exempt from the vertex comparison; the other coarse shapes must
        // have fewer than half the vertices of the full mesh.
        if (coarse && kind != PrimitiveMesh::Box && kind != PrimitiveMesh::Plane &&
            kind != PrimitiveMesh::Quad) {
            EXPECT_LT(m.vertexCount() * 2, full.vertexCount());
        }
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        const bool flat = kind == PrimitiveMesh::Plane || kind == PrimitiveMesh::Quad;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const Vector3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                          c = m.positions[m.indices[i + 2]];
            // The cross product takes its direction from the order of the three indices, so a
            // triangle wound the wrong way gives a negative dot product below.
            const Vector3 n = glm::cross(b - a, c - a);
            // Every shape is convex: a face must look away from the centre (flat ones: along their normal).
            const Vector3 out = flat ? m.normals[m.indices[i]] : (a + b + c) / 3.0f - m.boundsCenter;
            ASSERT_GT(glm::dot(n, out), 0) << "triangle " << i / 3;
        }
        for (const Vector3& p : m.positions)
            ASSERT_LE(glm::length(p - full.boundsCenter), full.boundsRadius + 1e-5f);
    }
    // Six faces with four corners of their own, since a corner shared between faces could carry
    // just one normal.
    EXPECT_EQ(MeshData::Primitive(PrimitiveMesh::Box).vertexCount(), 24u);
    // Half the diagonal of a cube with side 1.
    EXPECT_NEAR(MeshData::Primitive(PrimitiveMesh::Box).boundsRadius, std::sqrt(3.0f) / 2, 1e-5f);
    EXPECT_NEAR(MeshData::Primitive(PrimitiveMesh::Sphere).boundsRadius, 0.5f, 1e-5f);
    EXPECT_NEAR(MeshData::Primitive(PrimitiveMesh::Capsule).boundsRadius, 1.0f, 1e-5f);
}

TEST_F(DrawListTest, APrewarmedEffectStartsInFullFlowEachTimeItIsSwitchedOn) {
    SceneObject* o = engine.scene().CreateObject("Confetti");
    o->transform().SetLocalPosition({0, 0, 10});
    auto* confetti = o->AddComponent<ParticleEffect>();
    confetti->preset = ParticlePreset::Custom;
    confetti->custom.emissionRate = 50;
    confetti->custom.lifetime = 4;  // 3 s at the least: none dies in these runs
    confetti->prewarmSeconds = 1;
    Build(0.1f);
    // Emission owes fractions of a particle from step to step: within one of the rate's count.
    EXPECT_NEAR(double(confetti->particles().size()), 55, 1) << "a second of prewarm and the frame";
    const float oldest = std::max_element(confetti->particles().begin(), confetti->particles().end(),
                                          [](const auto& a, const auto& b) { return a.age < b.age; })
                             ->age;
    // The first particle must have lived through the prewarm too, 1 + 0.1 s; emitting 55 at once
    // would pass the count but fail here.
    EXPECT_NEAR(oldest, 1.1f, 0.03f);
    Build(0.1f);
    EXPECT_NEAR(double(confetti->particles().size()), 60, 1) << "then it runs on as any effect";

    // No Build runs between the two calls, so the effect must notice the switch even though no
    // frame saw it inactive.
    o->SetActive(false);
    o->SetActive(true);
    Build(0.1f);
    EXPECT_NEAR(double(confetti->particles().size()), 55, 1) << "switched on again: warmed again";
    confetti->prewarmSeconds = 0;
    o->SetActive(false);
    o->SetActive(true);
    Build(0.1f);
    // Without prewarm the restart leaves just the frame's own 0.1 × 50 = 5, which also shows that
    // the earlier particles were dropped.
    EXPECT_NEAR(double(confetti->particles().size()), 5, 1);
}

TEST_F(DrawListTest, ParticleEffectsSizeFollowsTheLocalScaleAndLeaveTheSharedRandomAlone) {
    SceneObject* fire = engine.scene().CreateObject("Fire");
    fire->transform().SetLocalPosition({0, 0, 10});
    auto* flame = fire->AddComponent<ParticleEffect>();
    ASSERT_EQ(flame->preset, ParticlePreset::Flame);

    Random::Seed(5);
    // Gameplay that draws from the shared generator would change with what is on screen if effects
    // took numbers from it.
    const auto shared = Random::GetState();
    Build(0.25f);
    EXPECT_EQ(Random::GetState(), shared);
    const size_t alive = flame->particles().size();
    EXPECT_EQ(alive, 15u);  // 60 per second for a quarter of a second; none lives that short
    ASSERT_EQ(list.particleInstances().size(), alive);
    ASSERT_EQ(list.particleBatches().size(), 1u);
    EXPECT_TRUE(list.particleBatches()[0].additive);
    // Sizes are copied out because the next Build overwrites the instances.
    std::vector<float> full;
    for (const auto& p : list.particleInstances())
        full.push_back(p.size);

    fire->transform().SetLocalScale(Vector3(0.5f));
    Build(0);  // no time passes: the same particles, drawn at half the size
    ASSERT_EQ(list.particleInstances().size(), alive);
    for (size_t i = 0; i < alive; ++i)
        EXPECT_FLOAT_EQ(list.particleInstances()[i].size, full[i] * 0.5f);

    // At a scale of zero or below (a fire put out) nothing is emitted or drawn.
    fire->transform().SetLocalScale({-0.1f, 0.2f, 0.2f});
    // One negative axis is enough to put the fire out, though the other two are still positive.
    Build(0.1f);
    EXPECT_TRUE(list.particleInstances().empty());
    Build(1.0f);
    // After a further second the old flames have died, and an empty list shows that none were
    // emitted in their place.
    EXPECT_TRUE(flame->particles().empty());

    // Custom settings replace the preset's, and the cap holds however long a frame is.
    fire->transform().SetLocalScale(Vector3(1));
    flame->preset = ParticlePreset::Custom;
    flame->custom = ParticleSettings::Flame();
    flame->custom.maxParticles = 10;
    flame->custom.additive = false;
    Build(0.5f);
    // Half a second at the flame's 60 per second would give 30 particles; the cap holds them at
    // 10.
    EXPECT_EQ(flame->particles().size(), 10u);
    ASSERT_EQ(list.particleBatches().size(), 1u);
    EXPECT_FALSE(list.particleBatches()[0].additive);
}
