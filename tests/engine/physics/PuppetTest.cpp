/*
 * Drives a puppet through its cycle of Normal, Unpinned and GettingUp, either by throwing a rock
 * at it or by calling KnockOver. The fixture puts ball, body and puppet on one object and picks
 * durations that are whole numbers of steps, so the tests can check the exact step at which a
 * state changes. A rock must be thrown before the steps in which it is to arrive.
 */
#include "engine/physics/Puppet.h"

#include "PhysicsTestScene.h"
#include "engine/core/TypeRegistry.h"

namespace physics_test {
namespace {

class PuppetTest : public PhysicsTest {
  protected:
    void SetUp() override {
        fireman = Ball("Fireman", Vector3(0));
        Body(fireman)->mass = 70;
        puppet = fireman->object().AddComponent<engine::Puppet>();
        puppet->collisionThreshold = 20;
        puppet->unpinnedDuration = 1.0f;  // 50 steps
        puppet->getUpDuration = 0.4f;     // 20 steps
    }
    // A body thrown at the fireman from the side.
    void Throw(float mass, float speed) {
        // The centres start 1.2 apart and the radii add up to 0.7, leaving a gap of 0.5. At speed
        // 20 that closes in two steps of 0.4, at speed 2 in about 13 steps of 0.04.
        auto* rock = Ball("Rock", Vector3(-1.2f, 0, 0), 0.2f);
        auto* rb = Body(rock);
        rb->mass = mass;
        rb->SetVelocity(Vector3(speed, 0, 0));
    }
    engine::SphereCollider* fireman = nullptr;
    engine::Puppet* puppet = nullptr;
};

TEST_F(PuppetTest, StartsNormal) {
    Step(10);
    EXPECT_EQ(puppet->state(), engine::Puppet::Normal);
}

TEST_F(PuppetTest, AHardHitKnocksItOverThenItGetsUp) {
    Throw(10, 20);  // about 190 N·s
    int steps = 0;
    // Stops at the step of the hit, so the counts below start from the knock. The limit of 20
    // keeps a missed hit from looping forever.
    while (puppet->state() == engine::Puppet::Normal && steps < 20) {
        Step();
        ++steps;
    }
    ASSERT_EQ(puppet->state(), engine::Puppet::Unpinned);
    EXPECT_EQ(static_cast<int>(puppet->state()), 1);
    // 49 steps are 0.98 s, just short of the 1 s unpinned; the next step completes it.
    Step(49);
    EXPECT_EQ(puppet->state(), engine::Puppet::Unpinned);
    Step();
    EXPECT_EQ(static_cast<int>(puppet->state()), 2);
    Step(19);
    EXPECT_EQ(puppet->state(), engine::Puppet::GettingUp);
    Step();
    EXPECT_EQ(static_cast<int>(puppet->state()), 0);
}

TEST_F(PuppetTest, ASoftHitDoesNothing) {
    Throw(0.1f, 2);  // about 0.2 N·s
    Step(40);
    EXPECT_EQ(puppet->state(), engine::Puppet::Normal);
}

TEST_F(PuppetTest, HitsFromOtherLayersDoNotCount) {
    // Every layer but 9 counts, and the rock is moved to layer 9 before the first step.
    puppet->collisionLayers = ~(1 << 9);
    Throw(10, 20);
    scene().Find("Rock")->SetLayer(9);
    Step(40);
    EXPECT_EQ(puppet->state(), engine::Puppet::Normal);
}

TEST_F(PuppetTest, AHitWhileGettingUpKnocksItOverAgain) {
    puppet->KnockOver();
    Step(50);
    ASSERT_EQ(puppet->state(), engine::Puppet::GettingUp);
    Throw(10, 20);
    Step(10);
    EXPECT_EQ(puppet->state(), engine::Puppet::Unpinned);
    // Only 0.2 s have passed since the throw and the rock needed part of it to arrive, so the time
    // must have restarted at the hit.
    EXPECT_LT(puppet->stateTime(), 0.2f);
}

TEST_F(PuppetTest, TimeStandsWhilePhysicsDoes) {
    puppet->KnockOver();
    e.time().timeScale = 0;
    // 200 frames would be 4 s, enough for the whole 1.4 s recovery if time were running.
    Step(200);
    EXPECT_EQ(puppet->state(), engine::Puppet::Unpinned);
}

TEST_F(PuppetTest, IsRegisteredWithItsFields) {
    engine::RegisterPhysicsTypes();
    const engine::ComponentType* t = engine::TypeRegistry::Get().FindComponent("Puppet");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->FindField("collisionThreshold"), nullptr);
    EXPECT_NE(t->FindField("unpinnedDuration"), nullptr);
    EXPECT_NE(t->FindField("getUpDuration"), nullptr);
    for (const char* name : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider"})
        EXPECT_NE(engine::TypeRegistry::Get().FindComponent(name), nullptr) << name;
}

}  // namespace
}  // namespace physics_test
