#include "game/autoplay/Autopilot.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "engine/navigation/NavSurface.h"
#include "engine/physics/BoxCollider.h"
#include "game/crew/Firemen.h"
#include "game/hazards/Cat.h"
#include "game/hazards/ChoppedObject.h"
#include "game/hazards/Destructable.h"
#include "game/hazards/Fire.h"
#include "game/hazards/Grab.h"
#include "game/hazards/HostageController.h"
#include "game/hazards/SafeZone.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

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
        MakeLevel();
    }
    void MakeLevel() {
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
    Fire* far = AddFire({-2, 0, 0});
    Fire* nearFire = AddFire({1, 0, 0.5f});
    Autopilot* pilot = OnStart();
    EXPECT_EQ(pilot->joystick.Get(), fireEngine->joystick.Get()) << "found through the level";
    EXPECT_EQ(pilot->Target(), nearFire);

    Step(150);
    EXPECT_LE(FlatDistance(EnginePosition(), nearFire->transform().position()),
              pilot->arriveDistance + 0.02f);
    Step(20);
    EXPECT_TRUE(engine::math::Equal(fireEngine->rb->velocity(), engine::Vector3(0)))
        << "it waits on the fire";

    nearFire->onDestroy = true;  // ending: the crew is no longer needed there
    EXPECT_EQ(pilot->Target(), far);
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
    Step(10);
    EXPECT_NE(fireEngine->joystick->Vertical(), 0);
    EXPECT_EQ(log.Count("level 3 won"), 0);
    level->EndLevel();
    Step(5);
    EXPECT_EQ(log.Count("level 3 won"), 1);
    EXPECT_EQ(fireEngine->joystick->Vertical(), 0);
}

TEST_F(AutopilotTest, GoesRoundAWallAlongTheNavMesh) {
    auto* ground = Object("Ground", {0, -0.05f, 0})->AddComponent<engine::BoxCollider>();
    ground->size = {6, 0.1f, 6};
    auto* wall = Object("Wall", {1, 0.25f, 0})->AddComponent<engine::BoxCollider>();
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
    ASSERT_TRUE(surface->Bake());
    Fire* fire = AddFire({2, 0, 0});
    Autopilot* pilot = OnStart();

    Step(400);
    EXPECT_LE(FlatDistance(EnginePosition(), fire->transform().position()), pilot->arriveDistance + 0.02f)
        << "stuck at " << EnginePosition().x << ", " << EnginePosition().z;
}

TEST_F(AutopilotTest, AttachesOnlyToScenesWithALevel) {
    Autopilot::Attach(scene());
    EXPECT_NE(scene().FindComponent<Autopilot>(), nullptr);
    engine::Scene empty(&e);
    Autopilot::Attach(empty);
    EXPECT_EQ(empty.FindComponent<Autopilot>(), nullptr);
}

// The autopilot's choices among rescues: a level with an engine at the origin and a crew of three
// whose slots lie 0.2 around it (one on +X), placed by the test, and a safe zone at (-3, 0, 0).
class AutopilotChoiceTest : public AutopilotTest {
  protected:
    void SetUp() override {
        AutopilotTest::SetUp();
        MakeCrewAndZone();
    }
    void MakeCrewAndZone() {
        crew = Object("Crew")->AddComponent<Firemen>();
        level->firemen = crew;
        const Vector3 offsets[] = {{0.2f, 0, 0}, {-0.1f, 0, 0.1732f}, {-0.1f, 0, -0.1732f}};
        for (const Vector3& o : offsets) {
            engine::Transform* slot = &Object("Slot", o, &fireEngine->transform())->transform();
            engine::SceneObject* man = MakeFireman(scene(), "Fireman", o);
            man->AddComponent<Grab>();
            man->Find<CharacterController>()->target = slot;
            crew->firemen.push_back(man->Find<CharacterController>());
        }
        zone = Object("Safe Zone", {-3, 0, 0})->AddComponent<SafeZone>();
    }
    // Each case of a table in a scene of its own.
    void FreshScene() {
        e.SetScene(std::make_unique<engine::Scene>(&e));
        pilot = nullptr;
        MakeLevel();
        MakeCrewAndZone();
    }
    HostageController* AddHostage(Vector3 at, bool following = false) {
        auto* h = Object("Hostage", at)->AddComponent<HostageController>();
        if (following) h->target = &crew->firemen[0]->transform();
        level->hostages.push_back(h);
        return h;
    }
    Cat* AddCat(Vector3 at, bool carried = false) {
        engine::SceneObject* o = Object("Cat", at);
        if (carried) o->SetLayer(Grab::kCarriedLayer);
        auto* c = o->AddComponent<Cat>();
        level->cats.push_back(c);
        return c;
    }
    // A door with its intact model (a thin wall 0.8 wide), turned so that its face looks along X.
    ChoppedObject* AddDoor(Vector3 at, bool shatter = false) {
        engine::SceneObject* o = Object(shatter ? "Crate" : "Door", at);
        o->transform().SetEuler({0, 90, 0});
        auto* door = o->AddComponent<ChoppedObject>();
        door->shatter = shatter;
        engine::SceneObject* model = Object("Model", at, &o->transform());
        model->transform().SetLocalScale({0.8f, 0.3f, 0.06f});
        model->AddComponent<engine::BoxCollider>();
        // A crate is one box, as the template's: the collider on the root.
        if (shatter) o->AddComponent<engine::BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
        if (!shatter) o->AddComponent<Destructable>()->mainPart = model;
        return door;
    }
    AutopilotGoal Choose() {
        if (!pilot) pilot = OnStart();
        return pilot->Choose();
    }

    Firemen* crew = nullptr;
    SafeZone* zone = nullptr;
    Autopilot* pilot = nullptr;
};

TEST_F(AutopilotChoiceTest, FiresFirstThenTheNearestOneToFetchThenTheSafeZone) {
    using Kind = AutopilotGoal::Kind;
    struct Case {
        std::string name;
        bool fire, farHostage, nearCat, catsCarried, follower, lagging, handsBusy;
        Kind kind;
        std::string what;
    };
    const Case cases[] = {
        {"a fire before anything else", true, true, true, false, false, false, false, Kind::Fire, "Fire"},
        {"the nearest waiting one", false, true, true, false, false, false, false, Kind::Pick, "Cat"},
        {"no cat without a free hand", false, true, true, false, false, false, true, Kind::Pick, "Hostage"},
        {"everyone fetched: the zone", false, false, false, false, true, false, false, Kind::SafeZone,
         "Safe Zone"},
        {"a carried cat: the zone", false, false, false, true, false, false, false, Kind::SafeZone,
         "Safe Zone"},
        {"a hostage fallen behind", false, true, false, false, true, true, false, Kind::Wait, ""},
        {"nothing to do", false, false, false, false, false, false, false, Kind::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene();
        if (c.fire) AddFire({4, 0, 0});
        if (c.farHostage) AddHostage({2, 0, 1});
        if (c.nearCat) AddCat({0.5f, 0, -0.8f});
        if (c.catsCarried) AddCat({0.2f, 0.05f, 0}, true);
        if (c.follower) AddHostage(c.lagging ? Vector3(-1.5f, 0, 0) : Vector3(-0.3f, 0, 0), true);
        if (c.handsBusy)
            for (const auto& man : crew->firemen)
                man->Find<Grab>()->grabbed = true;
        const AutopilotGoal goal = Choose();
        EXPECT_EQ(goal.kind, c.kind);
        EXPECT_EQ(goal.what ? goal.what->object().name() : "", c.what);
    }
}

TEST_F(AutopilotChoiceTest, TheFiremanWhoseSlotIsNearestIsSteeredOverTheOneToFetch) {
    const Vector3 at(1.5f, 0, 0.3f);
    AddHostage(at);
    const AutopilotGoal goal = Choose();
    ASSERT_EQ(goal.kind, AutopilotGoal::Kind::Pick);
    // Slot 0 (+0.2 along X) is the nearest: the engine goes 0.2 short, and a little past.
    const Vector3 through = at - Vector3(0.2f, 0, 0);
    EXPECT_NEAR(goal.point.x, through.x + 0.1f * 1.3f / std::hypot(1.3f, 0.3f), 1e-4f);
    EXPECT_NEAR(goal.point.z, through.z + 0.1f * 0.3f / std::hypot(1.3f, 0.3f), 1e-4f);

    // A cat goes to a free hand only: with the first fireman busy, the slot on -Z is the nearest free one.
    FreshScene();
    AddCat({0, 0, -1.5f});
    crew->firemen[0]->Find<Grab>()->grabbed = true;
    const AutopilotGoal cat = Choose();
    ASSERT_EQ(cat.kind, AutopilotGoal::Kind::Pick);
    EXPECT_NEAR(cat.point.x, 0.1f, 0.01f) << "slot 2 lies at (-0.1, 0, -0.17)";
    EXPECT_LT(cat.point.z, -1.5f + 0.1732f);
}

TEST_F(AutopilotChoiceTest, WhatStandsOnTheWayIsBrokenFirst) {
    struct Case {
        std::string name;
        Vector3 at;
        bool shatter, broken;
        AutopilotGoal::Kind kind;
        Vector3 point;           // for the obstacle: a door's stand, a crate's place clear of its face
        Vector3 press;           // for a crate: where the engine presses once on its place
        Vector3 fetch{3, 0, 0};  // the hostage to fetch beyond it
    };
    // The crates are boxes of 0.3; the engine's body reaches 0.17 from its centre (0.175 with the
    // clearance), so it stands 0.325 from a crate's centre along the axis its slot meets first, and
    // presses 0.1 further in.
    const Case cases[] = {
        {"a door: stand before its face",
         {1.5f, 0, 0},
         false,
         false,
         AutopilotGoal::Kind::Obstacle,
         {1.18f, 0, 0}},
        {"a crate: the slot ahead meets its face",
         {1.5f, 0, 0},
         true,
         false,
         AutopilotGoal::Kind::Obstacle,
         {1.175f, 0, 0},
         {1.275f, 0, 0}},
        // The slots lie at +X, and at -X ± 0.17 along Z: going towards -X and +Z, the one on +Z
        // meets the crate's south face first; the engine stands south of it and presses north.
        {"a crate behind: the slot that looks most its way",
         {-1.5f, 0, 0.5f},
         true,
         false,
         AutopilotGoal::Kind::Obstacle,
         {-1.5f + 0.1f * 0.325f / 0.1732f, 0, 0.175f},
         {-1.5f + 0.1f * 0.325f / 0.1732f, 0, 0.275f},
         {-3, 0, 1}},
        {"a broken door", {1.5f, 0, 0}, false, true, AutopilotGoal::Kind::Pick, {}},
        {"a door off the way", {1.5f, 0, 1.5f}, false, false, AutopilotGoal::Kind::Pick, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene();
        AddHostage(c.fetch);
        ChoppedObject* door = AddDoor(c.at, c.shatter);
        if (c.broken) door->Find<Destructable>()->mainPart->SetActive(false);
        const AutopilotGoal goal = Choose();
        EXPECT_EQ(goal.kind, c.kind);
        if (c.kind != AutopilotGoal::Kind::Obstacle) continue;
        EXPECT_EQ(goal.what.Get(), door);
        EXPECT_FALSE(goal.push) << "first to the place, clear of the obstacle";
        EXPECT_NEAR(goal.point.x, c.point.x, 1e-3f);
        EXPECT_NEAR(goal.point.z, c.point.z, 1e-3f);
        if (!c.shatter) continue;
        // On the place, straight into the face.
        level->followedObject->transform().SetPosition(goal.point);
        const AutopilotGoal press = Choose();
        EXPECT_EQ(press.what.Get(), door);
        EXPECT_TRUE(press.push);
        EXPECT_NEAR(press.point.x, c.press.x, 1e-3f);
        EXPECT_NEAR(press.point.z, c.press.z, 1e-3f);
    }
}

TEST_F(AutopilotChoiceTest, OnTheTutorialLevelItGoesWhereThePointerShowsWhenThereIsSomethingToDoThere) {
    struct Case {
        std::string name;
        std::string pointsAt;  // "near", "far": one of two waiting hostages; "zone"
        bool follower;
        AutopilotGoal::Kind kind;
        std::string what;
    };
    const Case cases[] = {
        {"the hostage it shows, not the nearer one", "far", false, AutopilotGoal::Kind::Pick, "Far"},
        {"the zone with someone to bring in", "zone", true, AutopilotGoal::Kind::Pick, "Near"},
        {"the zone with nobody to bring in", "zone", false, AutopilotGoal::Kind::Pick, "Near"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene();
        HostageController* nearOne = AddHostage({1, 0, 0});
        nearOne->object().SetName("Near");
        HostageController* farOne = AddHostage({3, 0, 3});
        farOne->object().SetName("Far");
        if (c.follower) AddHostage({-0.3f, 0, 0}, true);
        auto* pointer = Object("Tutorial")->AddComponent<Tutorial>();
        level->tutorial = pointer;
        pointer->safeZone = &zone->transform();
        pointer->target = c.pointsAt == "far" ? &farOne->transform() : &zone->transform();
        const AutopilotGoal goal = Choose();
        EXPECT_EQ(goal.kind, c.kind);
        EXPECT_EQ(goal.what ? goal.what->object().name() : "", c.what);
    }
    // With nobody waiting close by, the zone it shows.
    FreshScene();
    AddHostage({-0.3f, 0, 0}, true);
    AddHostage({3, 0, 3});
    auto* pointer = Object("Tutorial")->AddComponent<Tutorial>();
    level->tutorial = pointer;
    pointer->target = &zone->transform();
    EXPECT_EQ(Choose().kind, AutopilotGoal::Kind::SafeZone);
}

}  // namespace

TEST(AutopilotUpgradeTest, BuysMoreHandsFirstThenAFasterHoseInTurnsUpToACrewOfTen) {
    using Upgrade = Autopilot::Upgrade;
    struct Case {
        int gold, firemen, fireFightSpeed;
        Upgrade expected;
    };
    const Case cases[] = {
        {499, 3, 0, Upgrade::None},              // below the price
        {500, 3, 0, Upgrade::FireMan},           // a new player's first purchase
        {500, 4, 0, Upgrade::FireFightSpeed},    // more than three ahead of the hose
        {900, 4, 1, Upgrade::FireMan},           // the hose caught up
        {1000, 9, 6, Upgrade::FireMan},          // the last fireman worth having
        {1000, 10, 7, Upgrade::FireFightSpeed},  // a full crew: only the hose
        {5000, 10, 40, Upgrade::FireFightSpeed},
        {-100, 3, 0, Upgrade::None},  // a debt buys nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gold) + " gold, " + std::to_string(c.firemen) + " firemen, hose " +
                     std::to_string(c.fireFightSpeed));
        EXPECT_EQ(Autopilot::UpgradeToBuy(GameData(5, c.gold, c.firemen, c.fireFightSpeed, 1)), c.expected);
    }
}
