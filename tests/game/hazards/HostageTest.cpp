// Hostages: following the fireman who bumped into them, the rescue at the safe zone and coming to rest.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/BoxCollider.h"
#include "game/hazards/HostageController.h"
#include "game/hazards/SafeZone.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "tests/game/hazards/HazardSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// Follows a hostage from the bump that gives him a target, through the drive towards it, to the
// rescue and his rest. MakeHostage builds him without gravity, so velocities can be compared with
// exact expectations, and MakeKinematicFireman gives him someone to follow. Several tests set
// `target` by hand after a first step, which leaves the bump out and checks the drive alone. The
// level already holds the far hostage that keeps it from being won, so the one under test is at
// index 1 of its list.
class HostageTest : public HazardSceneTest {
  protected:
    static constexpr float kSpeed = 60;  // 1.2 units a second at 0.02 s a step

    void SetUp() override {
        HazardSceneTest::SetUp();
        // One controller serves every hostage of a test, since MakeHostage points each animator at
        // it.
        hostageController.parameters = {{"Fear", engine::AnimatorParameterType::Bool, false, 0},
                                        {"move", engine::AnimatorParameterType::Bool, false, 0},
                                        {"getUp", engine::AnimatorParameterType::Trigger, false, 0}};
    }
    // A hostage as the template holds him, floating (no gravity) so that only his drive moves him.
    HostageController* MakeHostage(Vector3 at) {
        engine::SceneObject* o = Object("Hostage", at);
        o->SetLayer(11);
        o->AddComponent<engine::Rigidbody>()->affectedByGravity = false;
        o->AddComponent<engine::SphereCollider>()->radius = 0.05f;
        o->AddComponent<engine::Animator>()->controller = &hostageController;
        auto* hostage = o->AddComponent<HostageController>();
        hostage->speed = kSpeed;
        hostage->puppet = o->AddComponent<engine::Puppet>();
        // Only bit 7 is set, so a fireman on layer 6 or 0 is not among the layers the puppet
        // reacts to.
        hostage->puppet->collisionLayers = 1 << 7;
        level->hostages.push_back(hostage);
        // Called last, when the speed, the puppet and the other components are in place.
        hostage->Initialize(*level);
        return hostage;
    }
    // A layer other than 6 gives a fireman who can be followed but whose bump does not count.
    engine::SceneObject* MakeKinematicFireman(Vector3 at, int layer = 6) {
        engine::SceneObject* o = MakeFireman(scene(), "Fireman", at);
        o->SetLayer(layer);
        return o;
    }

    engine::AnimatorController hostageController;
};

TEST_F(HostageTest, OneStepOfFollowing) {
    struct Case {
        std::string name;
        float distance;  // from the hostage to his target, along +X
        bool stop, knockedOver;
        Vector3 velocity;  // after the step; the hostage had (0, 0.5, 0.3) before it
        bool fear, inTrigger;
        int constraints;
    };
    // The drive sets the velocity to speed times step length, 60 × 0.02 = 1.2.
    const float drive = kSpeed * kStep;
    const Case cases[] = {
        {"beyond 0.2: driven at him", 0.5f, false, false, {drive, 0, 0}, true, false, 80},
        {"within 0.2: left as he was", 0.15f, false, false, {0, 0.5f, 0.3f}, false, true, 112},
        {"stop: turned, not moved", 0.5f, true, false, {0, 0, 0}, true, false, 80},
        {"knocked over: not driven", 0.5f, false, true, {0, 0.5f, 0.3f}, true, false, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene();
        HostageController* hostage = MakeHostage(Vector3(0));
        hostage->stop = c.stop;
        hostage->transform().SetEuler(Vector3(0, 180, 0));  // facing away from the target
        engine::SceneObject* fireman = MakeKinematicFireman(Vector3(c.distance, 0.3f, 0), 0);
        fireman->Find<engine::SphereCollider>()->SetEnabled(false);  // no contact in this test
        // A first step without a target, so that the step measured below is one of pure following.
        Step();
        hostage->target = &fireman->transform();
        fireman->transform().SetPosition(Vector3(c.distance, 0, 0));
        if (c.knockedOver) hostage->puppet->KnockOver();
        // Set right before the measured step to tell the outcomes apart: a drive along X replaces
        // Y and Z with 0, `stop` clears all three, and a hostage left alone keeps 0.5 and 0.3.
        hostage->rb->SetVelocity(Vector3(0, 0.5f, 0.3f));
        hostage->transform().SetPosition(Vector3(0));
        Step();
        const Vector3 v = hostage->rb->velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-4f);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-4f);
        // Measured in every case, also when he is knocked over or already close enough.
        EXPECT_NEAR(hostage->distance, c.distance, 1e-4f);
        EXPECT_EQ(hostage->inTrigger, c.inTrigger);
        EXPECT_EQ(hostage->animator->GetBool("Fear"), c.fear);
        EXPECT_EQ(hostage->rb->constraints, c.constraints);
        // These are the cases in which he is beyond 0.2 and on his feet, so he turns, whether or
        // not `stop` holds him in place.
        if (c.constraints == 80) {
            const Vector3 forward = hostage->transform().forward();
            EXPECT_NEAR(forward.x, 1, 1e-4f) << "he turns to his target";
        }
    }
}

TEST_F(HostageTest, TheDriveGoesStraightAtTheTargetHeightIncluded) {
    HostageController* hostage = MakeHostage(Vector3(0));
    // A 3-4-5 triangle: the direction is (0.6, 0.8, 0), so the speed of 1.2 splits into 0.72 along
    // X and 0.96 upwards.
    engine::SceneObject* fireman = MakeKinematicFireman(Vector3(3, 4, 0), 0);
    Step();
    hostage->target = &fireman->transform();
    Step();
    EXPECT_FALSE(hostage->animator->GetBool("move")) << "still at rest when the step began";
    const Vector3 v = hostage->rb->velocity();
    EXPECT_NEAR(v.x, 0.6f * kSpeed * kStep, 1e-4f);
    EXPECT_NEAR(v.y, 0.8f * kSpeed * kStep, 1e-4f);
    // "move" follows the velocity he has when a step begins, so the drive of the step before shows
    // only now.
    Step();
    EXPECT_TRUE(hostage->animator->GetBool("move"));
    // He faces the target across the ground only.
    EXPECT_NEAR(hostage->transform().forward().y, 0, 1e-5f);
}

TEST_F(HostageTest, WithoutATargetHeWaitsAsTheSceneLeftHim) {
    HostageController* hostage = MakeHostage(Vector3(0));
    Step();
    // A speed other than 0 shows that nothing is written to it: a hostage who was actively stopped
    // would lose the 0.2.
    hostage->rb->SetVelocity(Vector3(0.2f, 0, 0));
    Step(3);
    EXPECT_NEAR(hostage->rb->velocity().x, 0.2f, 1e-5f);
    EXPECT_FALSE(hostage->animator->GetBool("Fear"));
    EXPECT_EQ(hostage->rb->constraints, 0);
}

// Separates the effects of a bump. The layer decides whether it counts at all, `saved` only
// protects the target, and the count goes up only with a tutorial, even for a hostage who is
// already saved.
TEST_F(HostageTest, AFiremansBumpMakesHimFollowThatFireman) {
    struct Case {
        std::string name;
        int layer;
        bool saved, tutorial;
        bool follows, getsUp;
        int reached;  // the level's tutorial hostage count afterwards (counted on the tutorial level only)
    };
    const Case cases[] = {
        {"a fireman", 6, false, false, true, true, 0},
        {"on the tutorial level", 6, false, true, true, true, 1},
        {"a saved hostage keeps his slot", 6, true, true, false, true, 1},
        {"not on the firemen's layer", 0, false, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene();
        Tutorial* pointer = nullptr;
        if (c.tutorial) {
            pointer = Object("Tutorial")->AddComponent<Tutorial>();
            level->tutorial = pointer;
        }
        HostageController* hostage = MakeHostage(Vector3(0));
        engine::Transform* slot = &Object("Slot", Vector3(-5, 0, 0))->transform();
        if (c.saved) {
            hostage->saved = true;
            hostage->target = slot;
        }
        hostage->stop = true;  // stands still, so the bump is the only thing that happens
        Step();
        // Cleared after the first step, so that only the bump can raise it.
        level->tuthostageCount = 0;
        // Created so close that the two touch in the next step, without anyone having to walk.
        engine::SceneObject* fireman = MakeKinematicFireman(Vector3(0.1f, 0, 0), c.layer);
        Step();
        EXPECT_EQ(hostage->target.Get() == &fireman->transform(), c.follows);
        if (c.saved) {
            EXPECT_EQ(hostage->target.Get(), slot);
        }
        EXPECT_EQ(hostage->animator->IsTriggerSet("getUp"), c.getsUp);
        EXPECT_EQ(level->tuthostageCount, c.reached);
        if (pointer && c.reached == 1) {
            // Index 0 is the far hostage added by the fixture, so the pointer has to show the
            // hostage who was bumped.
            EXPECT_EQ(pointer->target.Get(), &level->hostages[1]->transform());
        }
    }
}

TEST_F(HostageTest, TheZoneSavesHimOnceAndTwoSecondsLaterHeComesToRestWhereHeIs) {
    engine::SceneObject* zoneObject = Object("Safe Zone", Vector3(0, 0, 0));
    auto* volume = zoneObject->AddComponent<engine::BoxCollider>();
    volume->isTrigger = true;
    auto* zone = zoneObject->AddComponent<SafeZone>();
    zone->slots = {&Object("Slot 0", Vector3(0, 0, -0.3f))->transform(),
                   &Object("Slot 1", Vector3(0, 0, 0.3f))->transform()};
    HostageController* hostage = MakeHostage(Vector3(2, 0, 0));
    // Stands inside the zone as a mere target: with his collider off he can neither bump the
    // hostage nor set off the zone himself.
    engine::SceneObject* fireman = MakeKinematicFireman(Vector3(-0.4f, 0, 0), 0);
    fireman->Find<engine::SphereCollider>()->SetEnabled(false);
    // Watches the component, which is removed at the end while its object stays.
    engine::Ref<HostageController> alive = hostage;
    Step();
    hostage->target = &fireman->transform();
    int frames = 0;
    for (; !hostage->saved && frames < 300; ++frames)
        Step();
    // The zone's edge is at x = 0.5 and his radius is 0.05, so they touch when his centre reaches
    // 0.55. From x = 2 that is 1.45 units, about 1.21 s or 60 steps.
    ASSERT_TRUE(hostage->saved) << "he walked into the zone";
    // 1.45 units at 1.2 a second.
    EXPECT_NEAR(static_cast<float>(frames) * kStep, 1.45f / 1.2f, 3 * kStep);
    // The first one saved gets slot 1, not slot 0. The one entry left in the level's list is the
    // far hostage.
    EXPECT_EQ(hostage->target.Get(), zone->slots[1].Get());
    EXPECT_EQ(level->hostages.size(), 1u) << "removed from the level's list";
    EXPECT_EQ(level->moneyCount, 100);

    // Out of the zone and back in while he walks to his slot: still one rescue.
    hostage->transform().SetPosition(Vector3(2, 0, 0));
    // A step outside and a step inside make a second entry, which must neither pay again nor raise
    // the zone's count.
    Step();
    hostage->transform().SetPosition(Vector3(0.3f, 0, 0));
    Step();
    EXPECT_EQ(level->moneyCount, 100);
    EXPECT_EQ(zone->count, 1);

    // With the two steps above this is step 98 after the rescue; four more reach 102, or 2.04 s,
    // so the end of the two seconds lies between the checks.
    Step(96);  // 1.96 s after the rescue
    ASSERT_TRUE(alive);
    Step(4);
    EXPECT_FALSE(alive);
    const engine::SceneObject* o = scene().Find("Hostage");
    ASSERT_NE(o, nullptr) << "the object stays";
    EXPECT_TRUE(o->Find<engine::Rigidbody>()->kinematic);
    const Vector3 rest = o->transform().position();
    // Compared exactly, because a hostage at rest must no longer be drawn towards his slot.
    Step(20);
    EXPECT_EQ(o->transform().position(), rest);
}

}  // namespace
