/*
 * Checks when colliders and bodies enter and leave the physics world, and which trigger callbacks
 * the other side still gets. The first fixture starts each test with a ball already resting inside
 * a trigger zone for two steps, then switches off, destroys or alters one of the two and compares
 * the callback counters with where they stood. The second group needs no such start: it covers how
 * a world belongs to a scene, how copied objects join it, and the field names the physics
 * components expose.
 */
#include "PhysicsTestScene.h"

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace physics_test {
namespace {

// Switching off or destroying takes a collider or body out of the world at once, and the pairs it was
// in end without exit callbacks. When it comes back while still overlapping, it enters again.
class LifetimeTest : public PhysicsTest {
  protected:
    // The ball needs a body, since a static ball in a static zone reports nothing. The entering
    // step also counts as a stay, so after these two steps each recorder holds one enter and two
    // stays; the tests below compare against those numbers.
    void SetUp() override {
        zone = Box("Zone", Vector3(0), Vector3(2), true);
        ball = Ball("Ball", Vector3(0));
        Body(ball);
        z = Record(zone);
        b = Record(ball);
        Step(2);
        ASSERT_EQ(z->triggerEnter, 1);
    }
    engine::BoxCollider* zone = nullptr;
    engine::SphereCollider* ball = nullptr;
    Recorder* z = nullptr;
    Recorder* b = nullptr;
};

// The three further steps add nothing: the stay count is still the 2 from SetUp, and the pair is
// dropped rather than ended with an exit.
TEST_F(LifetimeTest, SwitchingAnObjectOffLeavesAtOnceWithoutExit) {
    ball->object().SetActive(false);
    EXPECT_FALSE(ball->IsInWorld());
    EXPECT_FALSE(Finds(ball, Vector3(0), 0.1f));
    Step(3);
    EXPECT_EQ(z->triggerExit, 0);
    EXPECT_EQ(z->triggerStay, 2);
    EXPECT_EQ(world().touchingPairCount(), 0);
}

// The count of 2 is one enter from SetUp and one after the return, because the pair was forgotten
// while the ball was off. The query finds the ball before a step has run.
TEST_F(LifetimeTest, SwitchingBackOnEntersAgain) {
    ball->object().SetActive(false);
    Step();
    ball->object().SetActive(true);
    EXPECT_TRUE(Finds(ball, Vector3(0), 0.1f));
    Step();
    EXPECT_EQ(z->triggerEnter, 2);
    EXPECT_EQ(z->triggerExit, 0);
}

// The mirror of switching the ball off: here the trigger goes and the ball's recorder is the one
// watched.
TEST_F(LifetimeTest, DisablingTheTriggerColliderLeavesAtOnceWithoutExit) {
    zone->SetEnabled(false);
    EXPECT_FALSE(Finds(zone, Vector3(0), 0.1f));
    Step(2);
    EXPECT_EQ(b->triggerExit, 0);
    EXPECT_EQ(b->triggerStay, 2);
}

// The zone is gone after the first line, so the checks use a count and the ball's recorder instead
// of the zone's pointers.
TEST_F(LifetimeTest, DestroyImmediateLeavesAtOnceWithoutExit) {
    engine::DestroyImmediate(&zone->object());
    EXPECT_EQ(Overlap(Vector3(0), 0.1f), 1);  // only the ball
    Step(2);
    EXPECT_EQ(b->triggerExit, 0);
}

// Two stays from SetUp plus one from the step of the frame in which the zone is destroyed make 3.
// The next step must leave that number alone.
TEST_F(LifetimeTest, DestroyLeavesAtTheEndOfTheFrame) {
    engine::Destroy(&zone->object());
    EXPECT_TRUE(Finds(zone, Vector3(0), 0.1f));  // still there until the frame ends
    Step();
    EXPECT_EQ(b->triggerStay, 3);  // this frame's step still saw it
    EXPECT_EQ(Overlap(Vector3(0), 0.1f), 1);
    Step();
    EXPECT_EQ(b->triggerStay, 3);
    EXPECT_EQ(b->triggerExit, 0);
}

TEST_F(LifetimeTest, DestroyingFromACallbackStopsLaterCallbacksOfThatPair) {
    // The zone destroys itself when the ball enters; the ball must not hear about the zone after that.
    class Vanish : public engine::Component {
      public:
        void OnTriggerBegin(engine::Collider&) { engine::DestroyImmediate(&object()); }
    };
    // Ten metres off, this pair cannot touch the zone and ball from SetUp, which lie around the
    // origin.
    auto* other = Box("Other", Vector3(10, 0, 0), Vector3(2), true);
    other->object().AddComponent<Vanish>();
    auto* visitor = Ball("Visitor", Vector3(10, 0, 0));
    Body(visitor);
    Recorder* v = Record(visitor);
    Step();
    EXPECT_EQ(scene().Find("Other"), nullptr);
    // Zero for both counters also requires that the trigger hears of the pair before the visitor
    // does; the other way round the visitor would already have counted an enter.
    EXPECT_EQ(v->triggerEnter + v->triggerStay, 0);
}

// Unlike the tests above, an exit is reported here: the ball's collider never leaves the world, so
// the next step ends the pair in the ordinary way.
TEST_F(LifetimeTest, RemovingTheBodyLeavesItsCollidersStatic) {
    engine::DestroyImmediate(ball->Find<engine::Rigidbody>());
    EXPECT_TRUE(ball->IsInWorld());
    EXPECT_EQ(ball->attachedBody(), nullptr);
    Step();  // a static ball in a static zone: nothing to report any more
    EXPECT_EQ(z->triggerExit, 1);
    EXPECT_TRUE(Finds(ball, Vector3(0), 0.1f));
    EXPECT_EQ(world().bodyCount(), 0);
}

TEST_F(LifetimeTest, AddingABodyLaterTakesOverStaticColliders) {
    auto* crate = Box("Crate", Vector3(5, 3, 0));
    // Lets the crate take part in a step as a static collider first, so that the body has
    // something to take over.
    Step();
    auto* rb = Body(crate, true);
    Step(10);
    EXPECT_EQ(crate->attachedBody(), rb);
    EXPECT_LT(Position(crate).y, 3);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

using SceneWorldTest = PhysicsTest;

// Looking a world up with Find must not create one, while adding a collider does. The box at the
// origin stays behind with the old scene, so the same spot is empty in the next one.
TEST_F(SceneWorldTest, EachSceneHasItsOwnWorldMadeOnFirstUse) {
    EXPECT_EQ(engine::PhysicsWorld::Find(scene()), nullptr);
    Box("Old", Vector3(0));
    ASSERT_NE(engine::PhysicsWorld::Find(scene()), nullptr);
    engine::Scene& next = e.SetScene(std::make_unique<engine::Scene>(&e, "Next"));
    EXPECT_EQ(engine::PhysicsWorld::Find(next), nullptr);
    EXPECT_EQ(Overlap(Vector3(0), 1), 0);
}

TEST_F(SceneWorldTest, CopiesOfATemplateJoinWithTheirFields) {
    engine::Scene templates(&e, "Templates");  // not running: nothing joins a world
    engine::SceneObject* original = templates.CreateObject("Fireman");
    auto* capsule = original->AddComponent<engine::CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    original->AddComponent<engine::Rigidbody>()->constraints = 80;
    EXPECT_EQ(engine::PhysicsWorld::Find(templates), nullptr);
    engine::SceneObject* copy = scene().Instantiate(*original);
    copy->transform().SetPosition(Vector3(4, 0, 0));
    // With a height of 1.8 the capsule's top is at y 0.9. This probe reaches down to 0.75 and
    // hits; the next reaches down to 0.95 and misses, though it would touch a capsule 2 high,
    // whose top is at 1.
    EXPECT_EQ(Overlap(Vector3(4, 0.85f, 0), 0.1f), 1);
    EXPECT_EQ(Overlap(Vector3(4, 1.05f, 0), 0.1f), 0);  // the copy's height, not the default 2
    Step();
    EXPECT_EQ(copy->Find<engine::Rigidbody>()->constraints, 80);
    EXPECT_EQ(world().bodyCount(), 1);
}

TEST_F(SceneWorldTest, FieldsAreReflectedUnderTheirNames) {
    // Registration comes first because the lookup below uses the result of FindComponent without
    // checking it.
    engine::RegisterPhysicsTypes();
    auto& registry = engine::TypeRegistry::Get();
    auto fields = [&](const char* type) {
        std::vector<std::string> names;
        for (const auto& f : registry.FindComponent(type)->Fields())
            names.push_back(f.name);
        return names;
    };
    using Names = std::vector<std::string>;
    // The lists are compared in order, so moving a field fails as well as renaming one. The three
    // fields the colliders share come before those of the particular shape.
    EXPECT_EQ(fields("BoxCollider"), (Names{"isTrigger", "center", "queryOnly", "size"}));
    EXPECT_EQ(fields("SphereCollider"), (Names{"isTrigger", "center", "queryOnly", "radius"}));
    EXPECT_EQ(fields("CapsuleCollider"),
              (Names{"isTrigger", "center", "queryOnly", "radius", "height", "direction"}));
    EXPECT_EQ(fields("Rigidbody"),
              (Names{"mass", "drag", "angularDrag", "affectedByGravity", "kinematic", "constraints"}));
    EXPECT_TRUE(registry.FindComponent("BoxCollider")->executeInEditMode);
}

}  // namespace
}  // namespace physics_test
