// One fireman's movement: settling, the agent's hand-over at distance 1, the velocity drive and the
// knocked-over puppet.

#include <gtest/gtest.h>

#include "engine/navigation/DestinationFollower.h"
#include "engine/navigation/PathAgent.h"
#include "engine/physics/Puppet.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// Places one fireman at a chosen distance from his slot. Tests call Build themselves, since
// distance and speed differ, and then step the scene.
class CharacterControllerTest : public GameSceneTest {
  protected:
    // A fireman `distance` along +X from his only slot, which sits at the engine's local +X.
    void Build(float distance, float speed = 0) {
        fireEngine = MakeEngine(1);
        slot = fireEngine->AddSlot();
        engine::SceneObject* o =
            MakeFireman(scene(), "Fireman", slot->position() + Vector3(distance, 0, 0), false);
        // Agent, follower and puppet are added before the first step, so that he finds them when
        // he starts.
        agent = o->AddComponent<engine::PathAgent>();
        follower = o->AddComponent<engine::DestinationFollower>();
        puppet = o->AddComponent<engine::Puppet>();
        fireman = o->Find<CharacterController>();
        fireman->puppet = puppet;
        // The velocity is proportional to speed, so with the default of 0 he stays at the distance
        // he was built at.
        fireman->speed = speed;
        fireman->Initialize(fireEngine, nullptr);
        fireman->target = slot;
        animator = o->Find<engine::Animator>();
    }

    FollowedObject* fireEngine = nullptr;
    engine::Transform* slot = nullptr;
    CharacterController* fireman = nullptr;
    engine::PathAgent* agent = nullptr;
    engine::DestinationFollower* follower = nullptr;
    engine::Puppet* puppet = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(CharacterControllerTest, StartHandsTheSlotToTheDestinationFollower) {
    Build(2);
    Step();
    EXPECT_EQ(follower->target.Get(), slot);
    EXPECT_EQ(fireman->pathFinder.Get(), agent);
    EXPECT_NE(fireman->rb.Get(), nullptr);
    EXPECT_NE(fireman->animator.Get(), nullptr);
}

TEST_F(CharacterControllerTest, TheAgentIsOnlyUsedBeyondDistanceOne) {
    struct Case {
        float distance;
        bool agentOn;
        float blend;
    };
    // The agent is on strictly above 1, so 1.0001 turns it on and exactly 1 does not. The blend is
    // 12 times the distance: 2 gives 24 and 0.5 gives 6. It does not jump where the agent hands
    // over.
    const Case cases[] = {{2, true, 24}, {1.0001f, true, 12.0012f}, {1, false, 12}, {0.5f, false, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        Build(c.distance);
        Step();
        EXPECT_NEAR(fireman->distance, c.distance, 1e-5f);
        EXPECT_EQ(agent->enabled(), c.agentOn);
        EXPECT_TRUE(animator->GetBool("move"));
        EXPECT_NEAR(animator->GetFloat("moveBlend"), c.blend, 1e-3f);
        // Removed at once, so the next case starts without a second fireman or engine. The fireman
        // goes first because he refers to the engine.
        scene().DestroyImmediate(&fireman->object());
        scene().DestroyImmediate(&fireEngine->object());
    }
}

TEST_F(CharacterControllerTest, HeSettlesNearHisSlotOnlyWhileTheEngineRests) {
    Build(0.2f);
    // The flag and the body's constraints need not change in the same step, so the constraints are
    // read after one more step, here and below.
    Step(2);
    EXPECT_TRUE(fireman->inTrigger);
    EXPECT_FALSE(animator->GetBool("move"));
    EXPECT_EQ(fireman->rb->constraints, engine::RigidbodyConstraints::FreezeAll);

    // He is still about 0.2 from his slot, so it is the tilted stick that unsettles him and not
    // the distance.
    fireEngine->joystick->SetAxes(0, 1);
    Step();
    EXPECT_FALSE(fireman->inTrigger);
    EXPECT_TRUE(animator->GetBool("move"));
    Step();
    EXPECT_EQ(fireman->rb->constraints, 80);

    fireEngine->joystick->Reset();
    Step(2);
    EXPECT_TRUE(fireman->inTrigger);
    EXPECT_EQ(fireman->rb->constraints, 126);
}

TEST_F(CharacterControllerTest, TheDriveHeadsForTheSlotAtSpeedTimesTheStep) {
    Build(3, 100);
    // Replaces the distance given to Build. The offset (3, 0, 4) has length 5, and the velocity
    // still has length 100 × 0.02 = 2: he does not go faster from farther away.
    fireman->transform().SetPosition(slot->position() + Vector3(3, 0, 4));
    Step();
    // Towards the slot: (-0.6, 0, -0.8) × 100 × 0.02.
    const Vector3 v = fireman->rb->velocity();
    EXPECT_NEAR(v.x, -1.2f, 1e-4f);
    EXPECT_NEAR(v.z, -1.6f, 1e-4f);
    EXPECT_EQ(fireman->rb->constraints, 80);
}

TEST_F(CharacterControllerTest, AKnockedOverFiremanIsFrozenAndLeftAlone) {
    Build(2);
    Step();
    ASSERT_TRUE(agent->enabled());
    const engine::Quaternion facing = fireman->transform().rotation();
    puppet->KnockOver();
    // Now near his slot: a normal fireman would switch the agent off and turn.
    fireman->transform().SetPosition(slot->position() + Vector3(0, 0, 0.5f));
    // The agent was on at distance 2 and would be off at 0.5. That it stays on shows that the
    // controller leaves a lying man alone.
    Step(3);
    EXPECT_EQ(puppet->state(), engine::Puppet::Unpinned);
    EXPECT_TRUE(agent->enabled());
    EXPECT_LT(engine::math::Angle(fireman->transform().rotation(), facing), 0.01f);
    EXPECT_EQ(fireman->rb->constraints, 126);

    // With no time left to lie, he begins to get up within the next two steps. The agent is then
    // switched off, but the body stays frozen as it was while he lay.
    puppet->unpinnedDuration = 0;
    Step(2);
    ASSERT_EQ(puppet->state(), engine::Puppet::GettingUp);
    EXPECT_FALSE(agent->enabled());
    EXPECT_EQ(fireman->rb->constraints, 126);
}

}  // namespace
