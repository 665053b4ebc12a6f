// The level controller: start wiring, win and loss, removals, money, purchases and the next level.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "game/crew/Firemen.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Fire.h"
#include "game/hazards/HostageController.h"
#include "game/level/Level.h"
#include "game/services/AnalyticsInitializer.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// Fixture with a bare Level whose win and loss events are counted. Hazards and crew are added by
// the helpers, and the first Step then wires whatever the level's lists and fields hold, so a test
// has to add them before that Step if it relies on the wiring. Without hazards the same Step
// already wins the level.
class LevelTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // Nine scenes, index 0 to 8, each made empty on demand, so a level change can be requested
        // without content files.
        e.SetSceneLoader(
            [](engine::Engine& en, int index) { return std::make_unique<engine::Scene>(&en, "", index); }, 9);
        level = Object("Level")->AddComponent<Level>();
        level->levelCount = 3;
        level->OnWin += [this] { ++wins; };
        level->OnLoose += [this] { ++losses; };
    }
    // Fire engine, crew spawner with four spawn points and a fireman template, and the sound.
    void AddCrew() {
        // Nothing is spawned here: the crew appears when it is initialized or a fireman is bought.
        // A second call builds a new engine and crew and points the level at them, while the old
        // objects stay in the scene.
        fireEngine = MakeEngine(1);
        crew = Object("Crew")->AddComponent<Firemen>();
        // The template lives in a scene of its own, so it is neither stepped with the level nor
        // included in the object count of the tested scene.
        crew->template_ = &MakeFireman(templates)->transform();
        for (int i = 0; i < 4; ++i)
            crew->spawnPoint.push_back(
                &Object("Spawn", Vector3(5.0f * static_cast<float>(i), 0, 20))->transform());
        level->followedObject = fireEngine;
        level->firemen = crew;
        level->soundManager = MakeSound(1);
    }
    // A fire without collider or flames: enough for the level's lists, but no fireman can touch
    // it. A test that wants it put out by contact adds both itself.
    Fire* AddFire() {
        Fire* fire = Object("Fire", Vector3(0, 0, -30))->AddComponent<Fire>();
        level->fires.push_back(fire);
        return fire;
    }
    Cat* AddCat() {
        Cat* cat = Object("Cat", Vector3(30, 0, 0))->AddComponent<Cat>();
        level->cats.push_back(cat);
        return cat;
    }
    HostageController* AddHostage() {
        HostageController* h = Object("Hostage", Vector3(-30, 0, 0))->AddComponent<HostageController>();
        level->hostages.push_back(h);
        return h;
    }

    engine::Scene templates{nullptr, "templates"};
    Level* level = nullptr;
    FollowedObject* fireEngine = nullptr;
    Firemen* crew = nullptr;
    int wins = 0;
    int losses = 0;
};

// The crew size and the fire fighting speed come from the save: 3 stored firemen give 3 slots,
// filled in order, and a speed of 2 gives each fire the scale 2 × 0.1.
TEST_F(LevelTest, TheStartWiresCrewFiresCatsAndHostages) {
    Store(3, 0, 3, 2);
    AddCrew();
    Fire* a = AddFire();
    Fire* b = AddFire();
    Cat* cat = AddCat();
    HostageController* hostage = AddHostage();
    Step();
    ASSERT_EQ(fireEngine->slots.size(), 3u);
    ASSERT_EQ(crew->count(), 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(crew->firemen[i]->target, fireEngine->slots[i]);
    for (Fire* f : {a, b}) {
        EXPECT_EQ(f->level.Get(), level);
        EXPECT_EQ(f->sound.Get(), level->soundManager.Get());
        EXPECT_EQ(f->fireFightScale, 2.0f * 0.1f);
    }
    EXPECT_EQ(cat->level.Get(), level);
    EXPECT_EQ(hostage->level.Get(), level);
    EXPECT_EQ(wins, 0);
}

TEST_F(LevelTest, APlainLevelReportsOnlyItsStart) {
    // The fire holds back the win, so the events of the start and of the finish can be counted
    // apart.
    AddFire();
    Store(1, 0, 3);  // a first run would also report "session_first"
    auto& client = engine::AnalyticsClient::DefaultInstance();
    // The client is shared by the whole process and may hold events of earlier tests, so only the
    // difference counts.
    const size_t before = client.PendingEvents();
    Step();
    EXPECT_EQ(client.PendingEvents(), before + 1);
    // The stored level is 1 and the scene's levelCount is 3, so a 3 here cannot come from the
    // stored level.
    EXPECT_EQ(AnalyticsInitializer::levelIDEventProps["levelID"], engine::AnalyticsWire::Value(3));
    level->EndLevel();
    Step();
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(client.PendingEvents(), before + 1);
}

// The level has no hazards, so the check finds empty lists at once. The thirty further frames show
// that the lists staying empty does not raise the win again.
TEST_F(LevelTest, AnEmptyLevelIsWonOnItsFirstFrameAndOnlyOnce) {
    Step();
    EXPECT_TRUE(level->LvlFinishedSuccess());
    EXPECT_EQ(wins, 1);
    Step(30);
    EXPECT_EQ(wins, 1);
}

TEST_F(LevelTest, RemovalsRaiseTheirEventsAndPayRescuesButNotFires) {
    Fire* fire = AddFire();
    Cat* cat = AddCat();
    HostageController* hostage = AddHostage();
    int fireEvents = 0, catEvents = 0, hostageEvents = 0;
    level->OnFireRemove += [&] { ++fireEvents; };
    level->OnCatRemove += [&] { ++catEvents; };
    level->OnHostageRemove += [&] { ++hostageEvents; };
    Step();

    // The event and the payment happen inside the call, without a frame in between; only the win
    // is left to the frame's check.
    level->DecreaseCats(cat);
    EXPECT_TRUE(level->Cats().empty());
    EXPECT_EQ(catEvents, 1);
    EXPECT_EQ(level->moneyCount, 100);
    level->DecreaseHostage(hostage);
    EXPECT_TRUE(level->Hostages().empty());
    EXPECT_EQ(hostageEvents, 1);
    EXPECT_EQ(level->moneyCount, 200);
    Step();
    EXPECT_EQ(wins, 0);  // a fire is left

    // Removing what is not in the list changes nothing but still raises and pays.
    level->DecreaseCats(cat);
    EXPECT_EQ(catEvents, 2);
    EXPECT_EQ(level->moneyCount, 300);

    level->DecreaseFire(fire);
    EXPECT_EQ(fireEvents, 1);
    EXPECT_EQ(level->moneyCount, 300);
    EXPECT_EQ(wins, 0);  // the win waits for the next frame's check
    Step();
    EXPECT_EQ(wins, 1);
}

// EndLevel raises no win by itself. The three frames before it show that the hazards really held
// the win back.
TEST_F(LevelTest, EndLevelEmptiesTheListsSoTheNextCheckWins) {
    AddFire();
    AddCat();
    Step(3);
    EXPECT_EQ(wins, 0);
    level->EndLevel();
    Step();
    EXPECT_EQ(wins, 1);
}

// The loss is raised on the change from false to true, not on each call with true. The sequence
// true, true, false, true therefore gives 1, 1, 1 and 2 losses, and the log line follows the same
// count.
TEST_F(LevelTest, LosingRaisesOnLooseLogsAndResetsTheStickEachTimeItIsArmed) {
    AddCrew();
    AddFire();
    Step();
    // Pushed to its corner first, so that the zeros below prove a reset and not just an untouched
    // stick.
    fireEngine->joystick->SetAxes(1, 1);
    level->LvlFinishedUnsuccess(true);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(log.Count("unsuccess called"), 1);
    EXPECT_EQ(fireEngine->joystick->Horizontal(), 0.0f);
    EXPECT_EQ(fireEngine->joystick->Vertical(), 0.0f);
    level->LvlFinishedUnsuccess(true);
    EXPECT_EQ(losses, 1);
    level->LvlFinishedUnsuccess(false);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(log.Count("unsuccess called"), 1);
    level->LvlFinishedUnsuccess(true);
    EXPECT_EQ(losses, 2);
    EXPECT_EQ(log.Count("unsuccess called"), 2);
    // A lost level whose last hazard goes is won as well.
    level->EndLevel();
    Step();
    EXPECT_EQ(wins, 1);
    // Winning does not clear the loss: both states can hold at once, and code that reads one must
    // not take the other as excluded.
    EXPECT_TRUE(level->LvlFinishedUnsuccess());
}

// First call: 100 + 200 × 2 = 500; second: 500 + 400 = 900. The level's money is not used up by
// banking, so each further call pays it again and a caller has to call once per finish. The other
// saved fields stay as they were.
TEST_F(LevelTest, SaveMoneyBanksTheLevelMoneyTimesTheMultiplierEachCall) {
    Store(4, 100, 3, 1, 7);
    level->moneyCount = 200;
    level->SaveMoney(2);
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 500, 3, 1, 7));
    level->SaveMoney(2);
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 900, 3, 1, 7));
    EXPECT_EQ(level->moneyCount, 200);
}

TEST_F(LevelTest, BuyingAFiremanNeedsFiveHundredStored) {
    struct Case {
        int stored;
        bool bought;
    };
    const Case cases[] = {{499, false}, {500, true}, {1200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        fireEngine = nullptr;
        // No frame is run in this test, so the start wiring never spawns the stored crew: the
        // count goes from 0 to 1 by the purchase alone.
        AddCrew();
        Store(2, c.stored, 2, 0, 1);
        level->moneyCount = 300;  // the level's own money does not count
        const size_t slots = fireEngine->slots.size();
        level->AddFireMan();
        EXPECT_EQ(fireEngine->slots.size(), slots + (c.bought ? 1 : 0));
        EXPECT_EQ(crew->count(), c.bought ? 1 : 0);
        // The price of 500 and the larger crew are saved together: 1200 with 2 firemen becomes 700
        // with 3. A refused purchase leaves the save unchanged.
        EXPECT_EQ(SaveLoad::Load(),
                  c.bought ? GameData(2, c.stored - 500, 3, 0, 1) : GameData(2, c.stored, 2, 0, 1));
        if (c.bought) {
            EXPECT_EQ(crew->firemen[0]->target, fireEngine->slots.back());
        }
    }
}

// The stored 1200 covers the price in every case, so each refusal has another cause. The bound is
// tried from both sides, 49 and 50, and 65539 is a crew of 3 with 65536 added by one bit.
TEST_F(LevelTest, AFiremanIsPaidForOnlyWhenOneIsMadeAndTheLevelHasRoomForHim) {
    constexpr int kMax = Firemen::kMaxCrew;
    struct Case {
        const char* what;
        int storedCrew;
        std::function<void(Firemen& spawner, engine::Scene& templates)> change;
        bool bought;
    };
    const Case cases[] = {
        {"a crew below the bound", kMax - 1, nullptr, true},
        {"no template", 3, [](Firemen& spawner, engine::Scene&) { spawner.template_ = nullptr; }, false},
        {"a template without a controller", 3,
         [](Firemen& spawner, engine::Scene& from) {
             spawner.template_ = &from.CreateObject("Statue")->transform();
         },
         false},
        {"a crew at the bound", kMax, nullptr, false},
        {"a stored crew far past the bound (one flipped bit)", 65539, nullptr, false},
    };
    for (const auto& c : cases) {
        fireEngine = nullptr;
        AddCrew();
        // Cases without a change hold an empty function, and calling that would throw.
        if (c.change) c.change(*crew, templates);
        Store(2, 1200, c.storedCrew, 0, 1);
        const size_t slots = fireEngine->slots.size();
        // Taken after the case's change and before the purchase, so the comparison below sees only
        // what AddFireMan adds.
        const size_t objects = scene().objectCount();
        level->AddFireMan();
        EXPECT_EQ(fireEngine->slots.size(), slots + (c.bought ? 1 : 0)) << c.what;
        EXPECT_EQ(crew->count(), c.bought ? 1 : 0) << c.what;
        EXPECT_EQ(SaveLoad::Load(),
                  c.bought ? GameData(2, 700, c.storedCrew + 1, 0, 1) : GameData(2, 1200, c.storedCrew, 0, 1))
            << c.what;
        // Nothing half made: no empty slot, no copy without a controller.
        if (!c.bought) {
            EXPECT_EQ(scene().objectCount(), objects) << c.what;
        }
    }
}

TEST_F(LevelTest, AStoredCrewPastWhatALevelHoldsMakesTheBoundSaysSoOnceAndIsKept) {
    Store(2, 0, 65539, 0, 1);
    // Hides the fixture's log on purpose of scope: it counts only what is logged from here on,
    // over both starts together.
    engine::LogCapture log;
    for (int start = 0; start < 2; ++start) {
        fireEngine = nullptr;
        AddCrew();
        fireEngine->Initialize();
        // The engine is initialized first because the crew is handed the slots that this creates.
        crew->Initialize(fireEngine->slots, fireEngine, nullptr);
        EXPECT_EQ(fireEngine->slots.size(), static_cast<size_t>(Firemen::kMaxCrew));
        EXPECT_EQ(crew->count(), Firemen::kMaxCrew);
    }
    EXPECT_EQ(log.Count("The saved crew of 65539 firemen is more than a level holds; 50 take part (the saved "
                        "number is kept)"),
              1);
    // The bound applies to what takes part, not to the save, which keeps the larger number.
    EXPECT_EQ(SaveLoad::Load().currentFiremen, 65539);

    struct Case {
        int stored;
        int made;
    };
    // CrewSize clamps to 0 and the bound of 50, so -7 gives 0 and INT_MAX gives 50. The first
    // entry names its type because the bare braces after it give the loop nothing to deduce one
    // from.
    for (const Case c :
         {Case{-7, 0}, {0, 0}, {3, 3}, {Firemen::kMaxCrew, Firemen::kMaxCrew}, {INT_MAX, Firemen::kMaxCrew}})
        EXPECT_EQ(Firemen::CrewSize(c.stored), c.made) << c.stored;
}

// The price is 500 here too. A purchase changes the save alone, and fires read their scale at the
// level's start, so one that already burns keeps its own.
TEST_F(LevelTest, BuyingFireFightSpeedRaisesTheScaleOfTheNextLevelOnly) {
    struct Case {
        int stored;
        GameData after;
    };
    const Case cases[] = {
        {499, GameData(1, 499, 3, 2, 0)}, {500, GameData(1, 0, 3, 3, 0)}, {700, GameData(1, 200, 3, 3, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Store(1, c.stored, 3, 2);
        level->AddFireFightSpeed();
        EXPECT_EQ(SaveLoad::Load(), c.after);
    }
    // The last case left a stored speed of 3, hence the scale 0.3. The purchase below raises the
    // stored speed to 4, yet this fire stays at 0.3.
    Fire* running = AddFire();
    Step();
    EXPECT_FLOAT_EQ(running->fireFightScale, 0.3f);
    Store(1, 700, 3, 3);
    level->AddFireFightSpeed();
    EXPECT_FLOAT_EQ(running->fireFightScale, 0.3f);
}

// With a stored level below 8 the scene is levelCount + counter: 2 + 2 opens 4. A sum outside 1 to
// 8 is warned about and opens 5, as with 7 + 3 = 10 or 1 - 1 = 0, the boot scene. From a stored
// level of 8 on, scene 5 opens without a warning, even from level 5 with 12 stored. The stored
// level rises by exactly one whatever the counter is.
TEST_F(LevelTest, LoadNextLvlWalksTheLevelsAndReturnsToFiveAfterEight) {
    // The scene list holds the boot scene and levels 1 to 8.
    struct Case {
        int levelCount, stored, counter;
        int scene, storedAfter;
        bool warned;  // "Scene N is not a level scene"
    };
    const Case cases[] = {
        {3, 3, 1, 4, 4, false},
        {7, 7, 1, 8, 8, false},
        {8, 8, 1, 5, 9, false},
        {5, 12, 1, 5, 13, false},
        {2, 2, 2, 4, 3, false},
        // A stored level that lags the scene, as after the boot loader opened a damaged file's level
        // at the fallback level: past the last scene the walk goes to the repeat level.
        {6, 1, 1, 7, 2, false},
        {8, 3, 1, 5, 4, true},
        {8, 0, 1, 5, 1, true},
        {8, -7, 1, 5, -6, true},
        {7, 7, 3, 5, 8, true},
        {1, 1, -1, 5, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.levelCount) + ", stored " + std::to_string(c.stored) +
                     ", counter " + std::to_string(c.counter));
        Store(c.stored, 0, 3);
        level->levelCount = c.levelCount;
        engine::LogCapture log;
        level->LoadNextLVl(c.counter);
        EXPECT_EQ(level->levelCount, c.scene);
        // No frame is run, so the change of scene stays pending and the same Level can serve the
        // next case.
        EXPECT_EQ(e.PendingSceneIndex(), c.scene);
        EXPECT_EQ(SaveLoad::Load().currentLvl, c.storedAfter);
        EXPECT_EQ(log.Contains("is not a level scene; opening scene 5"), c.warned);
    }
}

TEST_F(LevelTest, TurningOffHidesTheCrewAndEveryHostageLeft) {
    Store(1, 0, 2);
    AddCrew();
    HostageController* a = AddHostage();
    HostageController* b = AddHostage();
    // The crew exists only after this frame; without it the loop over the firemen would check
    // nothing.
    Step();
    // The firemen go dark through the crew object above them, hence activeInHierarchy below, while
    // each hostage is switched off itself.
    level->TurnOffFiremen();
    EXPECT_FALSE(crew->object().activeSelf());
    for (const auto& fireman : crew->firemen)
        EXPECT_FALSE(fireman->object().activeInHierarchy());
    level->TurnOffHostages();
    EXPECT_FALSE(a->object().activeSelf());
    EXPECT_FALSE(b->object().activeSelf());
}

// The road of one fire: a fireman runs into it, it is put out, the level is won and pays.
TEST_F(LevelTest, AFiremanPutsOutTheOnlyFireAndTheLevelIsWonOnce) {
    Store(1, 0, 1);
    AddCrew();
    // Spawning happens on the first frame, so the point has to be moved onto the fire before it.
    crew->spawnPoint[0]->SetPosition(Vector3(0.5f, 0, 0));
    Fire* fire = AddFire();
    fire->transform().SetPosition(Vector3(0.5f, 0, 0));
    auto* volume = fire->object().AddComponent<engine::BoxCollider>();
    volume->isTrigger = true;
    fire->particleSystem = &Object("Flames", Vector3(0), &fire->transform())->transform();
    // Long enough at any scale from 0 up: 0.8 × 5.5 = 4.4 s to put the fire out and 1 s after it
    // make 5.4 s.
    Step(static_cast<int>(5.6f / kStep));
    EXPECT_TRUE(level->Fires().empty());
    // DecreaseFire pays nothing by itself, so this hundred is earned elsewhere on the way from the
    // burning fire to the win.
    EXPECT_EQ(level->moneyCount, 100);
    EXPECT_EQ(wins, 1);
    Step(10);
    EXPECT_EQ(wins, 1);
}

}  // namespace
