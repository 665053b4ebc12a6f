/*
 * Checks what a sphere query returns: which colliders it touches, filtered by layer and trigger
 * flag, and how up to date their places and sizes are. Most tests place a few colliders and probe
 * with spheres just inside or just outside an expected surface, often without a step in between,
 * so that the query itself has to pick up the change. Overlap returns the number found and leaves
 * the colliders in hits, while Finds asks about one collider. Query-only colliders get tests of
 * their own, because they follow moves but keep their old fields until refreshed.
 */
#include "PhysicsTestScene.h"

#include <functional>

#include "engine/core/SceneObject.h"

namespace physics_test {
namespace {

using OverlapTest = PhysicsTest;

TEST_F(OverlapTest, FindsWhatTheSphereTouches) {
    auto* near = Box("Near", Vector3(1, 0, 0));
    Box("Far", Vector3(5, 0, 0));
    auto* ball = Ball("Ball", Vector3(0, 0, 1.4f));  // its surface 0.9 from the centre
    EXPECT_EQ(Overlap(Vector3(0), 0.5f), 1);
    EXPECT_EQ(hits[0], near);
    // Touching counts as overlapping: the radius equals the 0.9 to the ball's surface, and at 0.89
    // the ball is missed. In the same way the 0.5 above just reaches the near box's face at x 0.5.
    EXPECT_EQ(Overlap(Vector3(0), 0.9f), 2);
    EXPECT_TRUE(Finds(ball, Vector3(0), 0.9f));
    EXPECT_EQ(Overlap(Vector3(0), 0.89f), 1);
}

TEST_F(OverlapTest, TestsTheRealShapeNotItsBounds) {
    auto* box = Box("Turned", Vector3(0), Vector3(2, 2, 2));
    box->transform().SetEuler(Vector3(0, 45, 0));         // a corner now points along +X to 1.414
    // The box's bounds end at 1.414 on both axes and the sphere's own bounds begin at 1.4, so a
    // test of bounds alone would report a hit.
    EXPECT_EQ(Overlap(Vector3(1.9f, 0, 1.9f), 0.5f), 0);  // inside the bounds, off the shape
    EXPECT_EQ(Overlap(Vector3(1.8f, 0, 0), 0.5f), 1);
    auto* capsule = Object("Capsule", Vector3(0, 0, 10))->AddComponent<engine::CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 3;  // from y -1.5 to 1.5
    EXPECT_TRUE(Finds(capsule, Vector3(0, 1.9f, 10), 0.41f));
    // The cap is centred at y 1, and the probe lies 0.45 from that centre on each axis, about 0.78
    // away. Less the capsule's 0.5 that leaves 0.28, beyond the probe's 0.1, although the point is
    // inside the capsule's bounds.
    EXPECT_FALSE(Finds(capsule, Vector3(0.45f, 1.45f, 10.45f), 0.1f));  // off the rounded cap
}

TEST_F(OverlapTest, NeverWritesMoreThanTheBufferHolds) {
    for (int i = 0; i < 10; ++i)
        Box("B" + std::to_string(i), Vector3(0.01f * i, 0, 0));
    engine::Collider* buffer[4] = {};
    // A marker that is compared but never dereferenced. The query is told of three slots, so the
    // fourth must keep it.
    engine::Collider* sentinel = reinterpret_cast<engine::Collider*>(0x1);
    buffer[3] = sentinel;
    // Ten boxes overlap the sphere, yet the result is 3: it counts the entries written, not the
    // matches there were.
    EXPECT_EQ(world().QuerySphere(Vector3(0), 1, buffer, 3), 3);
    EXPECT_EQ(buffer[3], sentinel);
    EXPECT_EQ(world().QuerySphere(Vector3(0), 1, buffer, 0), 0);
    EXPECT_EQ(Overlap(Vector3(0), 1), 10);
}

TEST_F(OverlapTest, TriggersOnlyWhenAskedFor) {
    Box("Solid", Vector3(0));
    auto* zone = Box("Zone", Vector3(0), Vector3(3), true);
    EXPECT_EQ(Overlap(Vector3(0), 0.1f), 2);
    // The last argument leaves triggers out, so the solid box is the one remaining hit.
    EXPECT_EQ(Overlap(Vector3(0), 0.1f, engine::PhysicsWorld::kAllLayers, false), 1);
    EXPECT_NE(hits[0], zone);
}

TEST_F(OverlapTest, LayerMaskSelects) {
    auto* a = Box("A", Vector3(0));
    auto* b = Box("B", Vector3(0));
    // The mask holds one bit per layer number, so layer 6 is selected by 1u << 6. The layer is
    // changed after the collider was made, and the query must go by the new one.
    b->object().SetLayer(6);
    EXPECT_EQ(Overlap(Vector3(0), 0.1f, 1u << 6), 1);
    EXPECT_EQ(hits[0], b);
    EXPECT_EQ(Overlap(Vector3(0), 0.1f, ~(1u << 6)), 1);
    EXPECT_EQ(hits[0], a);
}

TEST_F(OverlapTest, SeesCollidersCreatedThisFrameWithTheirFieldsAndPlace) {
    Step();
    auto* box = scene().CreateObject("Fresh")->AddComponent<engine::BoxCollider>();
    box->size = Vector3(4);                           // set after AddComponent
    box->transform().SetPosition(Vector3(10, 0, 0));  // and moved after it
    // Size 4 around x 10 reaches x 12. With the default size the face would be at 10.5 and this
    // probe would miss.
    EXPECT_TRUE(Finds(box, Vector3(11.9f, 0, 0), 0.01f));
    EXPECT_FALSE(Finds(box, Vector3(0), 0.5f));
}

TEST_F(OverlapTest, SeesBodiesWhereTheStepLeftThem) {
    auto* ball = Ball("Ball", Vector3(0));
    Body(ball)->SetVelocity(Vector3(50, 0, 0));
    // 50 m/s over ten steps of 0.02 s.
    Step(10);  // 10 m further
    EXPECT_FALSE(Finds(ball, Vector3(0), 0.1f));
    EXPECT_TRUE(Finds(ball, Vector3(10, 0, 0), 0.1f));
}

TEST_F(OverlapTest, PicksUpMovedStaticColliders) {
    auto* box = Box("Moved", Vector3(0));
    EXPECT_TRUE(Finds(box, Vector3(0), 0.1f));
    box->transform().SetPosition(Vector3(3, 0, 0));
    EXPECT_FALSE(Finds(box, Vector3(0), 0.1f));
    EXPECT_TRUE(Finds(box, Vector3(3, 0, 0), 0.1f));
    box->size = Vector3(0.1f);
    // The new half size of 0.05 puts the face at x 3.05, and the probe begins at 3.2. An ordinary
    // collider's changed size is picked up by the query without a refresh, unlike a query-only
    // one's.
    EXPECT_FALSE(Finds(box, Vector3(3.3f, 0, 0), 0.1f));
}

TEST_F(OverlapTest, QueryOnlyCollidersAreFoundButNeverSimulated) {
    auto* block = Box("Block", Vector3(0));
    block->queryOnly = true;
    Recorder* r = Record(block);
    auto* ball = Ball("Ball", Vector3(-3, 0, 0));
    // 60 steps are 1.2 s, so at 5 m/s the ball covers 6 m, from x -3 to 3. A solid block would
    // have stopped it short of the origin.
    Body(ball)->SetVelocity(Vector3(5, 0, 0));
    Step(60);  // straight through the block
    EXPECT_GT(Position(ball).x, 2);
    EXPECT_EQ(r->collisionEnter + r->triggerEnter, 0);
    EXPECT_TRUE(Finds(block, Vector3(0), 0.1f));
    EXPECT_EQ(world().queryOnlyColliderCount(), 1);
    EXPECT_EQ(world().simulatedColliderCount(), 1);  // the ball
}

TEST_F(OverlapTest, QueryOnlyCollidersFollowTheirObjectsAndAncestors) {
    // A block two levels below a root, as a map's blocks sit under their layer and the map root.
    struct Case {
        const char* what;
        std::function<void(engine::Transform& root, engine::Transform& layer, engine::Transform& block)> move;
        Vector3 now;  // where the block's centre is afterwards
    };
    const Case cases[] = {
        {"the block itself", [](auto&, auto&, auto& block) { block.SetPosition(Vector3(5, 0, 0)); },
         Vector3(5, 0, 0)},
        {"its parent", [](auto&, auto& layer, auto&) { layer.SetLocalPosition(Vector3(0, 0, 4)); },
         Vector3(1, 0, 4)},
        {"the root, moved and scaled",
         [](auto& root, auto&, auto&) {
             // The scale also stretches the block's offset of 1 from the root: 10 + 2 * 1 = 12.
             root.SetLocalPosition(Vector3(10, 0, 0));
             root.SetLocalScale(Vector3(2));
         },
         Vector3(12, 0, 0)},
        {"the root, turned a quarter", [](auto& root, auto&, auto&) { root.SetEuler(Vector3(0, 90, 0)); },
         Vector3(0, 0, -1)},
        {"the root, moved away and back",
         [](auto& root, auto&, auto&) {
             root.SetLocalPosition(Vector3(30, 0, 0));
             root.SetLocalPosition(Vector3(0));
         },
         Vector3(1, 0, 0)},
        {"its parent put under another object",
         [this](auto&, auto& layer, auto&) {
             // False keeps the layer's local placement instead of its place in the world, so the
             // block moves up with its new parent to y 6 and keeps its offset of 1 along X.
             layer.SetParent(&Object("Elsewhere", Vector3(0, 6, 0))->transform(), false);
         },
         Vector3(1, 6, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SceneObject* root = Object("Root", Vector3(0));
        engine::SceneObject* layer = scene().CreateObject("Layer", &root->transform());
        auto* block = scene().CreateObject("Block", &layer->transform())->AddComponent<engine::BoxCollider>();
        block->transform().SetLocalPosition(Vector3(1, 0, 0));
        block->size = Vector3(0.5f);
        block->queryOnly = true;
        // Finding the block at its first place also makes sure it is in the world before the move,
        // so that the next query has to follow a change rather than read a fresh position.
        ASSERT_TRUE(Finds(block, Vector3(1, 0, 0), 0.1f));
        c.move(root->transform(), layer->transform(), block->transform());
        EXPECT_TRUE(Finds(block, c.now, 0.1f));
        // The case that moves away and back ends where it began, so there the old place is rightly
        // still occupied.
        if (c.now != Vector3(1, 0, 0)) {
            EXPECT_FALSE(Finds(block, Vector3(1, 0, 0), 0.1f));
        }
        scene().DestroyImmediate(root);
        // In the reparenting case the layer and block no longer hang under the root and outlive
        // it; they go with their new parent, leaving nothing for a later case to hit.
        if (engine::SceneObject* elsewhere = scene().Find("Elsewhere")) scene().DestroyImmediate(elsewhere);
    }
}

TEST_F(OverlapTest, QueryOnlyCollidersTakeNewFieldsOnRefresh) {
    auto* block = Box("Block", Vector3(0));
    block->queryOnly = true;
    // The probe reaches in to x 0.45: it hits while the half size is 0.5 and misses once a half
    // size of 0.1 has been taken up.
    EXPECT_TRUE(Finds(block, Vector3(0.55f, 0, 0), 0.1f));
    block->size = Vector3(0.2f);
    EXPECT_TRUE(Finds(block, Vector3(0.55f, 0, 0), 0.1f));  // fields are read when it joins, or on refresh
    block->Refresh();
    EXPECT_FALSE(Finds(block, Vector3(0.55f, 0, 0), 0.1f));
    block->size = Vector3(4);
    // The refresh can also be asked of the world instead of the collider. Size 4 then reaches x 2,
    // past the probe at 1.9.
    world().RefreshQueryOnly();
    EXPECT_TRUE(Finds(block, Vector3(1.9f, 0, 0), 0.1f));
}

TEST_F(OverlapTest, CollidersOfABodyAreFoundOneByOne) {
    engine::SceneObject* truck = Object("Truck", Vector3(0));
    Body(truck->AddComponent<engine::BoxCollider>());
    auto* cab = scene().CreateObject("Cab", &truck->transform())->AddComponent<engine::BoxCollider>();
    cab->transform().SetLocalPosition(Vector3(2, 0, 0));
    EXPECT_EQ(Overlap(Vector3(2, 0, 0), 0.1f), 1);
    EXPECT_EQ(hits[0], cab);
    // The truck's box ends at x 0.5 and the cab's begins at 1.5, each exactly 0.5 from the probe's
    // centre. Both belong to one body but are returned as separate hits.
    EXPECT_EQ(Overlap(Vector3(1, 0, 0), 0.5f), 2);  // touches both faces
}

// Goes through the static entry point, which is given no world and has to use that of the running
// scene.
TEST_F(OverlapTest, ThroughTheRunningScene) {
    auto* box = Box("Box", Vector3(0));
    engine::Collider* buffer[2];
    EXPECT_EQ(engine::Physics::QuerySphere(Vector3(0), 0.1f, buffer, 2), 1);
    EXPECT_EQ(buffer[0], box);
}

TEST_F(OverlapTest, WorksInASceneBeingEdited) {
    auto scene = std::make_unique<engine::Scene>(&e, "Edit");
    // Set before the scene is handed to the engine, so that it is already in edit mode when it
    // becomes the current one. The local pointer is empty after the move, hence the returned
    // reference.
    scene->editMode = true;
    engine::Scene& s = e.SetScene(std::move(scene));
    auto* box = s.CreateObject("Block")->AddComponent<engine::BoxCollider>();
    engine::Collider* buffer[2];
    EXPECT_EQ(engine::PhysicsWorld::For(s).QuerySphere(Vector3(0), 0.1f, buffer, 2), 1);
    EXPECT_EQ(buffer[0], box);
}

}  // namespace
}  // namespace physics_test
