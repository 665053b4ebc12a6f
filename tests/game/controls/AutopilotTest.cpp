/*
 * Checks that the autopilot steers a fire engine to the fires of a level through the same stick a
 * player uses. The fixture builds the engine and the level, a test adds fires, and OnStart then
 * attaches the pilot and runs one step so that it can find the stick and a target. From there the
 * tests only step the scene and look at where the engine is, what the stick shows and what was
 * logged. Fires end when a test flags them.
 */
#include "game/controls/Autopilot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/navigation/NavSurface.h"
#include "engine/physics/BoxCollider.h"
#include "game/flow/Level.h"
#include "game/hazards/Fire.h"
#include "tests/game/GameSceneTest.h"

namespace {

// Leaves out height, because the engine's origin may sit above that of the fire, as in the wall
// test.
float FlatDistance(const engine::Vector3& a, const engine::Vector3& b) {
    return std::hypot(b.x - a.x, b.z - a.z);
}

// A level of fires without a crew (saved crew size 0), a fire engine at the origin driving at 1 unit a
// second and the autopilot on its stick.
class AutopilotTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Store(1, 0, 0);
        // Velocity is stick times speed times step length, so 50 at full tilt gives 1 unit a
        // second with steps of 0.02 s.
        fireEngine = MakeEngine(50);
        level = Object("Level")->AddComponent<Level>();
        level->levelCount = 3;
        level->followedObject = fireEngine;
    }
    Fire* AddFire(engine::Vector3 at) {
        Fire* f = Object("Fire", at)->AddComponent<Fire>();
        level->fires.push_back(f);
        return f;
    }
    Autopilot* OnStart() {
        Autopilot* a = Object("Autopilot")->AddComponent<Autopilot>();
        Step();
        return a;
    }
    engine::Vector3 EnginePosition() const { return fireEngine->transform().position(); }

    FollowedObject* fireEngine = nullptr;
    Level* level = nullptr;
};

TEST_F(AutopilotTest, TheStickPointsWhereTheEngineShouldGo) {
    struct Case {
        engine::Vector3 direction;
        engine::Vector2 axes;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1}}, {{-1, 0, 0}, {0, -1}}, {{0, 0, 1}, {-1, 0}}, {{0, 0, -1}, {1, 0}}};
    // No autopilot is attached in this test, so nothing else moves the stick between SetAxes and
    // the step.
    for (const Case& c : cases) {
        const engine::Vector2 axes = Autopilot::AxesFor(c.direction);
        EXPECT_EQ(axes, c.axes) << c.direction.x << ", " << c.direction.z;
        // The drive turns those axes back into the direction.
        fireEngine->joystick->SetAxes(axes.x, axes.y);
        Step();
        const engine::Vector3 v = fireEngine->rb->velocity();
        EXPECT_NEAR(v.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(v.z, c.direction.z, 1e-5f);
    }
}

TEST_F(AutopilotTest, DrivesToTheNearestFireStopsOnItAndMovesOnOnceItEnds) {
    // The farther fire is added first, so taking the first in the list would fail. It lies 2 units
    // away, the other about 1.12.
    Fire* far = AddFire({-2, 0, 0});
    Fire* nearFire = AddFire({1, 0, 0.5f});
    Autopilot* pilot = OnStart();
    EXPECT_EQ(pilot->joystick.Get(), fireEngine->joystick.Get()) << "found through the level";
    EXPECT_EQ(pilot->Target(), nearFire);

    // 150 steps are 3 seconds, or up to 3 units of driving. The 0.02 of slack below is the way
    // covered in one step.
    Step(150);
    EXPECT_LE(FlatDistance(EnginePosition(), nearFire->transform().position()),
              pilot->arriveDistance + 0.02f);
    Step(20);
    EXPECT_TRUE(engine::math::Equal(fireEngine->rb->velocity(), engine::Vector3(0)))
        << "it waits on the fire";

    // The fire stays in the level's list, so the target has to pass over it by this flag, although
    // it is still the nearest.
    nearFire->onDestroy = true;  // ending: the crew is no longer needed there
    EXPECT_EQ(pilot->Target(), far);
    // The way back to the far fire is about 3 units, and 250 steps allow for 5.
    Step(250);
    EXPECT_LE(FlatDistance(EnginePosition(), far->transform().position()), pilot->arriveDistance + 0.02f);

    far->onDestroy = true;
    EXPECT_EQ(pilot->Target(), nullptr);
    Step();
    EXPECT_EQ(fireEngine->joystick->Horizontal(), 0);
    EXPECT_EQ(fireEngine->joystick->Vertical(), 0);
}

TEST_F(AutopilotTest, ReportsTheWinOnceAndCentresTheStick) {
    AddFire({3, 0, 0});
    OnStart();
    // Ten steps cover at most 0.2 of the 3 units, so the engine is still on its way when the level
    // ends.
    Step(10);
    EXPECT_NE(fireEngine->joystick->Vertical(), 0);
    EXPECT_EQ(log.Count("level 3 won"), 0);
    level->EndLevel();
    // Several steps after the win, so a report repeated on each frame would be counted more than
    // once.
    Step(5);
    EXPECT_EQ(log.Count("level 3 won"), 1);
    EXPECT_EQ(fireEngine->joystick->Vertical(), 0);
}

TEST_F(AutopilotTest, GoesRoundAWallAlongTheNavMesh) {
    auto* ground = Object("Ground", {0, -0.05f, 0})->AddComponent<engine::BoxCollider>();
    ground->size = {6, 0.1f, 6};
    auto* wall = Object("Wall", {1, 0.25f, 0})->AddComponent<engine::BoxCollider>();
    // The wall spans z from -1.5 to 1.5 on ground reaching 3 each way, so it blocks the straight
    // line but leaves room at both ends.
    wall->size = {0.2f, 0.5f, 3};
    fireEngine->transform().SetPosition({0, 0.1f, 0});
    fireEngine->object().AddComponent<engine::BoxCollider>()->size = {0.3f, 0.2f, 0.3f};
    auto* surface = Object("NavMesh")->AddComponent<engine::NavSurface>();
    surface->agentRadius = 0.2f;
    surface->agentHeight = 0.2f;
    surface->agentMaxClimb = 0.05f;
    surface->cellSize = 0.05f;
    surface->cellHeight = 0.02f;
    surface->minRegionArea = 0.1f;
    // Baked after the ground and wall have their colliders, and asserted because the drive below
    // means nothing without a mesh.
    ASSERT_TRUE(surface->Bake());
    Fire* fire = AddFire({2, 0, 0});
    Autopilot* pilot = OnStart();

    // The way round is a little over 4 units, and 400 steps allow for 8.
    Step(400);
    EXPECT_LE(FlatDistance(EnginePosition(), fire->transform().position()), pilot->arriveDistance + 0.02f)
        << "stuck at " << EnginePosition().x << ", " << EnginePosition().z;
}

TEST_F(AutopilotTest, AttachesOnlyToScenesWithALevel) {
    Autopilot::Attach(scene());
    EXPECT_NE(scene().FindComponent<Autopilot>(), nullptr);
    // A second scene that is never made current, which shows that Attach goes by the scene it is
    // given.
    engine::Scene empty(&e);
    Autopilot::Attach(empty);
    EXPECT_EQ(empty.FindComponent<Autopilot>(), nullptr);
}

}  // namespace
