/*
 * Builds small scenes, runs them through fixed physics steps and checks what solid contacts do:
 * who is told, how often, and where things come to rest. In the first group a Recorder is attached
 * before the steps it has to count, and its counts are read together with positions. The second
 * group follows the tie between a collider and a body on its own object or further up when a size
 * or a parent changes.
 */
#include "PhysicsTestScene.h"

namespace physics_test {
namespace {

using CollisionTest = PhysicsTest;

TEST_F(CollisionTest, FallingBoxHitsTheFloorOnceAndRestsOnIt) {
    auto* floor = Box("Floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* crate = Box("Crate", Vector3(0, 2, 0));
    Body(crate, true);
    Recorder* c = Record(crate);
    Recorder* f = Record(floor);
    // At 0.02 s a step this is two seconds, enough to fall 1.5 m and settle. One enter and no exit
    // then show that a resting contact does not flicker.
    Step(100);
    EXPECT_EQ(c->collisionEnter, 1);
    EXPECT_EQ(c->collisionExit, 0);
    EXPECT_EQ(f->collisionEnter, 1);
    EXPECT_NEAR(Position(crate).y, 0.5f, 0.02f);
    EXPECT_EQ(c->lastEnter.collider, floor);
    EXPECT_EQ(c->lastEnter.rigidbody, nullptr);
    EXPECT_EQ(c->lastEnter.object, &floor->object());
    EXPECT_GT(c->lastEnter.impulse.y, 0.5f);  // it was stopped from about 5.9 m/s: pushed up
    EXPECT_GT(c->lastEnter.normal.y, 0.9f);
    EXPECT_NEAR(c->lastEnter.point.y, 0.0f, 0.05f);
    EXPECT_GT(c->lastEnter.relativeVelocity.y, 3.0f);  // the floor rushes up at the crate
    // The floor is told about the crate and its body.
    EXPECT_EQ(f->lastEnter.rigidbody, crate->Find<engine::Rigidbody>());
    // The impulse is given from the receiver's side, so the floor gets the opposite sign to the
    // crate.
    EXPECT_LT(f->lastEnter.impulse.y, -0.5f);
}

TEST_F(CollisionTest, LiftingTheBodyOffEndsTheCollision) {
    Box("Floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* crate = Box("Crate", Vector3(0, 0.5f, 0));
    Body(crate, true);
    Recorder* c = Record(crate);
    Step(5);
    EXPECT_EQ(c->collisionEnter, 1);
    crate->transform().SetPosition(Vector3(0, 10, 0));
    Step();
    EXPECT_EQ(c->collisionExit, 1);
    EXPECT_EQ(c->log.back(), "left:Floor");
}

TEST_F(CollisionTest, DrivenBodyStopsAtAWall) {
    Box("Wall", Vector3(3, 0, 0), Vector3(1, 4, 4));
    auto* ball = Ball("Ball", Vector3(0));
    auto* rb = Body(ball);
    Recorder* r = Record(ball);
    for (int i = 0; i < 100; ++i) {
        rb->SetVelocity(Vector3(3, 0, 0));  // a drive sets the velocity in every step
        Step();
    }
    EXPECT_EQ(r->collisionEnter, 1);
    // The wall's near face is at 3 - 0.5 = 2.5 and the ball's radius is 0.5, so the centre stops
    // at 2.0. Unhindered, 100 steps of 0.06 m would take it to 6.
    EXPECT_NEAR(Position(ball).x, 2.0f, 0.05f);
}

TEST_F(CollisionTest, KinematicBodyPushesADynamicOne) {
    auto* pusher = Box("Pusher", Vector3(-2, 0, 0));
    Body(pusher)->kinematic = true;
    auto* crate = Box("Crate", Vector3(0, 0, 0));
    Body(crate);
    Recorder* c = Record(crate);
    Recorder* p = Record(pusher);
    for (int i = 0; i < 50; ++i) {
        pusher->transform().Translate(Vector3(0.05f, 0, 0));  // kinematic bodies follow their transforms
        Step();
    }
    EXPECT_EQ(c->collisionEnter, 1);
    EXPECT_EQ(p->collisionEnter, 1);
    EXPECT_NEAR(Position(pusher).x, 0.5f, 1e-4f);  // never moved by the simulation
    // The pusher's front face ends at 0.5 + 0.5 = 1.0, which puts the crate's centre near 1.5; the
    // limit of 1.2 leaves room for some penetration.
    EXPECT_GT(Position(crate).x, 1.2f);
}

TEST_F(CollisionTest, KinematicAndStaticDoNotReport) {
    Box("Wall", Vector3(0));
    // The boxes share the space from x 0 to 0.5, so a count of zero comes from the kind of pair,
    // not from a lack of contact.
    auto* ghost = Box("Ghost", Vector3(0.5f, 0, 0));
    Body(ghost)->kinematic = true;
    Recorder* g = Record(ghost);
    Step(3);
    EXPECT_EQ(g->collisionEnter, 0);
}

TEST_F(CollisionTest, ColliderOnAChildMovesWithTheBodyAndReportsToBoth) {
    // The body's object has no collider of its own; its child's box falls with it.
    engine::SceneObject* truck = Object("Truck", Vector3(0, 3, 0));
    auto* rb = truck->AddComponent<engine::Rigidbody>();
    auto* hull = scene().CreateObject("Hull", &truck->transform())->AddComponent<engine::BoxCollider>();
    hull->transform().SetLocalPosition(Vector3(0, -0.5f, 0));
    Box("Floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    Recorder* onTruck = truck->AddComponent<Recorder>();
    Recorder* onHull = Record(hull);
    Step(150);
    EXPECT_EQ(hull->attachedBody(), rb);
    EXPECT_NEAR(Position(hull).y, 0.5f, 0.02f);
    // The hull comes to rest at 0.5 and hangs 0.5 below the truck's origin, so the truck ends at
    // 1.0.
    EXPECT_NEAR(truck->transform().position().y, 1.0f, 0.02f);
    EXPECT_EQ(onTruck->collisionEnter, 1);
    EXPECT_EQ(onHull->collisionEnter, 1);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

using AttachmentTest = PhysicsTest;

TEST_F(AttachmentTest, ResizingAColliderOfABodyTakesEffect) {
    engine::SceneObject* truck = Object("Truck", Vector3(0));
    auto* hull = truck->AddComponent<engine::BoxCollider>();
    Body(hull);
    Step();
    hull->size = Vector3(4, 1, 1);
    // The new box reaches x = 2 and the old one ended at 0.5, so only the new size can be hit at
    // 1.9. The query has to see it before any step has run.
    EXPECT_TRUE(Finds(hull, Vector3(1.9f, 0, 0), 0.01f));
    Step();
    EXPECT_TRUE(Finds(hull, Vector3(1.9f, 0, 0), 0.01f));
}

TEST_F(AttachmentTest, TakingAGrandchildOutFromUnderItsBodyMakesItStatic) {
    engine::SceneObject* truck = Object("Truck", Vector3(0, 5, 0));
    Body(truck->AddComponent<engine::BoxCollider>(), true);
    engine::SceneObject* mount = scene().CreateObject("Mount", &truck->transform());
    auto* lamp = scene().CreateObject("Lamp", &mount->transform())->AddComponent<engine::SphereCollider>();
    lamp->transform().SetLocalPosition(Vector3(3, 0, 0));
    Step();
    ASSERT_NE(lamp->attachedBody(), nullptr);
    mount->transform().SetParent(nullptr);  // the lamp's own parent is unchanged
    Step(20);
    EXPECT_EQ(lamp->attachedBody(), nullptr);
    // In 0.4 s the truck falls about 0.8 m. A lamp still tied to it would have its top near y 4.7,
    // out of reach of this query.
    EXPECT_TRUE(Finds(lamp, Vector3(3, 5, 0), 0.1f));  // it stayed where it was, the truck fell
}

}  // namespace
}  // namespace physics_test
