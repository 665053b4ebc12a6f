#include "NavigationTestScene.h"

namespace navigation_test {
namespace {

using engine::DestinationFollower;
using engine::PathAgent;

class DestinationFollowerTest : public NavigationTest {
  public:
    DestinationFollowerTest() {
        Ground(20);
        WallAlongX(-4, 4, 0);
        slot = scene().CreateObject("Slot");
        slot->transform().SetPosition(Vector3(-6, 0, 6));
        agent = Agent("Fireman", Vector3(-6, 0, -6));
        follower = agent->object().AddComponent<DestinationFollower>();
        follower->target = &slot->transform();
        EXPECT_TRUE(Surface(0.5f)->Bake());
    }
    Vector3 SlotAt() const { return slot->transform().position(); }

    const Footprint wall{-4, 4, -0.5f, 0.5f};
    engine::SceneObject* slot;
    PathAgent* agent;
    DestinationFollower* follower;
};

// The slot drives east along the far side of the wall at 1.5 m/s for 6 s, then stops; the agent's
// destination is the slot's position of that very frame, and the agent gets round the wall to it.
TEST_F(DestinationFollowerTest, RetargetsTheAgentEveryFrameAsTheTargetMoves) {
    int frame = 0;
    const int frames = Run(900, [&] {
        EXPECT_EQ(agent->destination(), SlotAt());
        EXPECT_FALSE(wall.Contains(Position(agent)));
        if (++frame <= 300) slot->transform().Translate(Vector3(1.5f * kStep, 0, 0));
        return frame > 300 && Flat(Position(agent), SlotAt()) < 0.05f;
    });
    EXPECT_LT(frames, 900) << "at " << Position(agent).x << ", " << Position(agent).z;
    EXPECT_NEAR(SlotAt().x, 3, 1e-3f);
}

// The crew's way of using it: the agent is switched off near the slot and on again when it falls
// behind; the follower keeps the destination fresh all along.
TEST_F(DestinationFollowerTest, KeepsTheDestinationFreshWhileTheAgentIsSwitchedOff) {
    Run(60);
    agent->SetEnabled(false);
    const Vector3 parked = Position(agent);
    Run(60, [&] {
        EXPECT_EQ(agent->destination(), SlotAt());
        EXPECT_EQ(Position(agent), parked);
        slot->transform().Translate(Vector3(0.05f, 0, 0));
        return false;
    });
    agent->SetEnabled(true);
    EXPECT_LT(Run(600, [&] { return Flat(Position(agent), SlotAt()) < 0.05f; }), 600);
}

TEST_F(DestinationFollowerTest, WithoutATargetTheAgentKeepsItsLastDestination) {
    Run(30);
    const Vector3 last = SlotAt();
    scene().Destroy(slot);
    Run(1);
    EXPECT_FALSE(follower->target);
    EXPECT_EQ(agent->destination(), last);
    EXPECT_LT(Run(600, [&] { return Flat(Position(agent), last) < 0.05f; }), 600);

    // Never given one: nothing happens.
    PathAgent* idle = Agent("Idle", Vector3(6, 0, -6));
    idle->object().AddComponent<DestinationFollower>();
    Run(30);
    EXPECT_FALSE(idle->hasDestination());
    EXPECT_LT(Flat(Position(idle), Vector3(6, 0, -6)), 1e-4f);
}

}  // namespace
}  // namespace navigation_test
