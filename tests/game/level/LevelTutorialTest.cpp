// The level controller on the tutorial level: the pointer's target order and the step counters.

#include <gtest/gtest.h>

#include "game/hazards/Cat.h"
#include "game/hazards/ChoppedObject.h"
#include "game/hazards/Fire.h"
#include "game/hazards/HostageController.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "game/services/AnalyticsInitializer.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// Fixture that wires a small tutorial level by hand: one fire and, of doors, hostages and cats,
// two each, so that the tests can tell the first of a kind from the second. The doors are listed
// in the tutorial as transforms, while fires, hostages and cats are listed in the level.
class LevelTutorialTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        level = Object("Level")->AddComponent<Level>();
        tutorial = Object("Tutorial")->AddComponent<Tutorial>();
        tutorial->safeZone = &Object("SafeZone")->transform();
        level->tutorial = tutorial.Get();
        for (int i = 0; i < 2; ++i) {
            auto* door = Object("Door")->AddComponent<ChoppedObject>();
            door->tutorial = true;
            door->lvl = level;
            doors.push_back(door);
            tutorial->doors.push_back(&door->transform());
        }
        fire = Object("Fire")->AddComponent<Fire>();
        level->fires.push_back(fire);
        for (int i = 0; i < 2; ++i) {
            hostages.push_back(Object("Hostage")->AddComponent<HostageController>());
            level->hostages.push_back(hostages.back());
            cats.push_back(Object("Cat")->AddComponent<Cat>());
            level->cats.push_back(cats.back());
        }
    }
    // Reads where the pointer is aimed now. `level->TutorialTarget()` instead works out a target
    // from the level's state, and the two can differ.
    engine::Transform* Target() const { return tutorial->target.Get(); }

    Level* level = nullptr;
    // Held as a Ref because the pointer can remove itself during a test. The Ref then tests false,
    // where a raw pointer would dangle.
    engine::Ref<Tutorial> tutorial;
    std::vector<ChoppedObject*> doors;
    Fire* fire = nullptr;
    std::vector<HostageController*> hostages;
    std::vector<Cat*> cats;
};

TEST_F(LevelTutorialTest, TheTargetsComeInTheTutorialsOrder) {
    Step();
    EXPECT_EQ(level->TutorialTarget(), &fire->transform());
    // With its one fire gone the level aims the pointer at the first door at once, without a Step
    // in between.
    level->DecreaseFire(fire);
    EXPECT_EQ(Target(), &doors[0]->transform());

    doors[0]->DestroyChoppedObject();  // clears its entry, then moves the pointer on
    EXPECT_FALSE(tutorial->doors[0]);
    // The entry is emptied but not erased, so index 1 still means the second door in the later
    // steps.
    EXPECT_EQ(tutorial->doors.size(), 2u);
    EXPECT_EQ(Target(), &hostages[0]->transform());

    level->NextHostage();
    EXPECT_EQ(level->tuthostageCount, 1);
    EXPECT_TRUE(log.Contains("1"));
    EXPECT_EQ(Target(), &hostages[1]->transform());
    // The second call brings the count to 2, the number of hostages, so there is no further one to
    // aim at and the safe zone is next.
    level->NextHostage();
    EXPECT_EQ(Target(), tutorial->safeZone.Get());
    level->DecreaseHostage(hostages[0]);
    EXPECT_EQ(Target(), tutorial->safeZone.Get());
    level->DecreaseHostage(hostages[1]);
    EXPECT_EQ(Target(), &doors[1]->transform());

    doors[1]->DestroyChoppedObject();
    EXPECT_EQ(Target(), &cats[0]->transform());
    level->NextCat();
    EXPECT_EQ(Target(), &cats[1]->transform());
    level->NextCat();
    EXPECT_EQ(Target(), tutorial->safeZone.Get());
    level->DecreaseCats(cats[0]);
    // Cats differ from hostages here: with both reached and one removed, the pointer returns to
    // the cat that remains instead of staying on the safe zone.
    EXPECT_EQ(Target(), &cats[1]->transform());
    EXPECT_TRUE(tutorial);

    // Nothing left: the pointer removes itself.
    level->DecreaseCats(cats[1]);
    EXPECT_EQ(level->TutorialTarget(), nullptr);
    // The removal is checked after a frame has run, not straight after the call that emptied the
    // level.
    Step();
    EXPECT_FALSE(tutorial);
    EXPECT_TRUE(level->LvlFinishedSuccess());
}

TEST_F(LevelTutorialTest, TheStartReportsTheTutorialAndTheLevelAndTheWinTheTutorialsEnd) {
    level->levelCount = 1;
    Store(1, 0, 3);  // a first run would also report "session_first"
    auto& client = engine::AnalyticsClient::DefaultInstance();
    // The client is one shared instance that may already hold events, so the test compares growth
    // from this count and not absolute numbers.
    const size_t before = client.PendingEvents();
    Step();
    EXPECT_EQ(client.PendingEvents(), before + 2);  // "tutorial_started", "level_started"
    EXPECT_EQ(AnalyticsInitializer::levelIDEventProps["levelID"], engine::AnalyticsWire::Value(1));
    // Five more frames add nothing, which shows that the start events are sent once and not per
    // frame.
    Step(5);
    EXPECT_EQ(client.PendingEvents(), before + 2);
    level->EndLevel();
    Step();
    EXPECT_EQ(client.PendingEvents(), before + 3);  // "tutorial_completed"
}

TEST_F(LevelTutorialTest, ADestroyedDoorNoLongerStands) {
    level->fires.clear();
    EXPECT_EQ(level->TutorialTarget(), &doors[0]->transform());
    // The door is destroyed as an object, not through DestroyChoppedObject. Its entry must still
    // stop counting as a standing door.
    scene().Destroy(&doors[0]->object());
    Step();
    EXPECT_EQ(level->TutorialTarget(), &hostages[0]->transform());
}

TEST_F(LevelTutorialTest, BetweenOneAndTwoHostagesReachedThePointerWaitsForTheSecondDoor) {
    level->fires.clear();
    tutorial->doors[0] = nullptr;
    level->tuthostageCount = 1;
    // At this same count NextHostage aims the pointer at the second hostage, as the order test
    // shows; TutorialTarget answers with the second door.
    EXPECT_EQ(level->TutorialTarget(), &doors[1]->transform());
    level->tuthostageCount = 2;
    EXPECT_EQ(level->TutorialTarget(), tutorial->safeZone.Get());
}

TEST_F(LevelTutorialTest, WithASingleHostageOrCatTheFirstStepKeepsThePointerOnItsTarget) {
    struct Case {
        const char* what;
        bool cat;
    };
    for (const Case& c : {Case{"one hostage", false}, Case{"one cat", true}}) {
        SCOPED_TRACE(c.what);
        level->hostages.resize(c.cat ? 2 : 1);
        level->cats.resize(c.cat ? 1 : 2);
        // Both cases share one level, so the counters go back to 0 and the pointer, left on the
        // safe zone by the first case, is aimed again.
        level->tuthostageCount = level->tutcatsCount = 0;
        engine::Transform* only = c.cat ? &cats[0]->transform() : &hostages[0]->transform();
        tutorial->Initialize(only);
        if (c.cat)
            level->NextCat();
        else
            level->NextHostage();
        EXPECT_EQ(Target(), only) << "no second one to point at";
        Step();
        ASSERT_TRUE(tutorial) << "the pointer stays";
        if (c.cat)
            level->NextCat();
        else
            level->NextHostage();
        EXPECT_EQ(Target(), tutorial->safeZone.Get());
    }
}

TEST_F(LevelTutorialTest, WithoutATutorialTheCountersOnlyCountAndRemovalsSkipThePointer) {
    level->tutorial = nullptr;
    // Emptied beforehand so that a call which still moved the pointer would leave a target behind
    // and fail the check below.
    tutorial->target = nullptr;
    level->NextHostage();
    level->NextHostage();
    level->NextCat();
    EXPECT_EQ(level->tuthostageCount, 2);
    EXPECT_EQ(level->tutcatsCount, 1);
    EXPECT_TRUE(log.Contains("2"));
    level->DecreaseFire(fire);
    level->DecreaseDoors();
    EXPECT_FALSE(tutorial->target);
    Step();
    EXPECT_TRUE(tutorial);
}

}  // namespace
