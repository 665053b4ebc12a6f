// The store's operations: first run, reads, single-field changes.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "tests/game/flow/SaveStoreTest.h"

using namespace firebrigade;

namespace {

using SaveLoadTest = SaveStoreTest;

// The first Load finds no file, writes the defaults and logs the event; the second finds that file
// and must log nothing more.
TEST_F(SaveLoadTest, FirstRunReportsTheFirstSessionOnceAndStoresTheDefaults) {
    ASSERT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 0));
    EXPECT_EQ(Read(File()), Encoded(GameData(1, 0, 3, 0, 0)));
    EXPECT_EQ(Read(File()).size(), 212u);
    EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 0));
    EXPECT_EQ(EventsLogged(), 1u);

    // Called only now, after the event was logged: an event from before the initialization must
    // still be listed, and exactly once.
    AnalyticsInitializer::Initialize();
    EXPECT_EQ(GameEventNames(), (std::vector<std::string>{"session_first"}));
}

// The order of calls is the point: the first Load logs session_first, and the count is saved as 0
// + 1 before session_start reads it back, so that event carries 1 and not 0.
TEST_F(SaveLoadTest, FirstLaunchReportsInBootOrder) {
    AnalyticsInitializer::Initialize();
    GameData data = SaveLoad::Load();
    SaveLoad::Save(data.currentLvl, data.currentGold, data.currentFiremen, data.fireFightSpeed,
                   data.sessionCount + 1);
    AnalyticsInitializer::SendSessionEvent(SaveLoad::Load().sessionCount);
    AnalyticsInitializer::SendTutorialStartedEvent();
    AnalyticsInitializer::SendLevelStartedEvent(SaveLoad::Load().currentLvl);

    auto events = GameEvents();
    // Stops the test on a wrong count, because the lines below index the events directly.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["name"], "session_first");
    EXPECT_EQ(events[1]["name"], "session_start");
    EXPECT_EQ(events[1]["properties"]["sessionCount"], 1);
    EXPECT_EQ(events[2]["name"], "tutorial_started");
    EXPECT_EQ(events[3]["name"], "level_started");
    EXPECT_EQ(events[3]["properties"]["levelID"], 1);
}

// Save runs here without a Load before it and creates the file itself, so the Load that follows is
// no first run.
TEST_F(SaveLoadTest, SaveWritesExactlyWhatItIsGivenNegativeValuesIncluded) {
    SaveLoad::Save(-3, -600, 0, -1, INT_MIN);
    EXPECT_EQ(SaveLoad::Load(), GameData(-3, -600, 0, -1, INT_MIN));
    EXPECT_EQ(Read(File()).size(), 212u);
    EXPECT_EQ(EventsLogged(), 0u);  // the file was there: not a first run
}

TEST_F(SaveLoadTest, ChangingAReturnedRecordChangesNothingStored) {
    SaveLoad::Save(2, 100, 4, 1, 6);
    GameData data = SaveLoad::Load();
    data.currentGold = 99999;
    data.currentLvl = 42;
    EXPECT_EQ(data.currentGold, 99999);
    EXPECT_EQ(SaveLoad::Load(), GameData(2, 100, 4, 1, 6));
    EXPECT_EQ(Read(File()), Encoded(GameData(2, 100, 4, 1, 6)));
}

// Every case checks the whole record, so an operation that also touched a neighbouring field would
// fail. Spending 700 of 600 gives -100: gold has no floor at zero.
TEST_F(SaveLoadTest, EachSingleFieldOperationChangesOnlyItsField) {
    const GameData stored(10, 600, 4, 2, 4);
    struct Case {
        const char* operation;
        std::function<void()> call;
        GameData expected;
    };
    const Case cases[] = {
        {"SaveLvl", [] { SaveLoad::SaveLvl(7); }, {7, 600, 4, 2, 4}},
        {"SaveMoney", [] { SaveLoad::SaveMoney(-5); }, {10, -5, 4, 2, 4}},
        {"SaveFiremenCount", [] { SaveLoad::SaveFiremenCount(6); }, {10, 600, 6, 2, 4}},
        {"SaveFireFightSpeed", [] { SaveLoad::SaveFireFightSpeed(0); }, {10, 600, 4, 0, 4}},
        {"IncreaseLvl", [] { SaveLoad::IncreaseLvl(1); }, {11, 600, 4, 2, 4}},
        {"IncreaseMoney spends", [] { SaveLoad::IncreaseMoney(-500); }, {10, 100, 4, 2, 4}},
        {"IncreaseMoney below zero", [] { SaveLoad::IncreaseMoney(-700); }, {10, -100, 4, 2, 4}},
        {"IncreaseFiremenCount", [] { SaveLoad::IncreaseFiremenCount(1); }, {10, 600, 5, 2, 4}},
        {"IncreaseFireFightSpeed", [] { SaveLoad::IncreaseFireFightSpeed(3); }, {10, 600, 4, 5, 4}},
        {"IncreaseSessionCount", [] { SaveLoad::IncreaseSessionCount(); }, {10, 600, 4, 2, 5}},
    };
    for (const auto& c : cases) {
        // Puts the starting record back before each case. Without it the 7 left by SaveLvl would
        // carry over and IncreaseLvl would end at 8 instead of 11.
        SaveLoad::Save(stored.currentLvl, stored.currentGold, stored.currentFiremen, stored.fireFightSpeed,
                       stored.sessionCount);
        c.call();
        EXPECT_EQ(SaveLoad::Load(), c.expected) << c.operation;
    }
    EXPECT_EQ(EventsLogged(), 0u);
}

// One step past INT_MAX gives INT_MIN, and one below INT_MIN gives INT_MAX. Plain int addition is
// undefined in C++ at these limits, so the store's sums need an addition with a defined wrap.
TEST_F(SaveLoadTest, AdditionsWrapAtTheIntegerLimitsInsteadOfClamping) {
    SaveLoad::Save(INT_MAX, INT_MIN, 0, 0, INT_MAX);
    SaveLoad::IncreaseLvl(1);
    SaveLoad::IncreaseMoney(-1);
    SaveLoad::IncreaseSessionCount();
    EXPECT_EQ(SaveLoad::Load(), GameData(INT_MIN, INT_MAX, 0, 0, INT_MIN));
}

// The change applies to the defaults, 0 + 100 gold, and is stored; the Load after it finds a file
// and does not report a second first session.
TEST_F(SaveLoadTest, OperationOnAFirstRunStartsFromTheDefaults) {
    SaveLoad::IncreaseMoney(100);
    EXPECT_EQ(SaveLoad::Load(), GameData(1, 100, 3, 0, 0));
    EXPECT_EQ(EventsLogged(), 1u);  // the first session, once
}

// Compares the exact text first, then checks that the fixture's File() names the same file, since
// the other tests read the stored bytes through it.
TEST_F(SaveLoadTest, PathIsTheDataFolderWithTheFileName) {
    EXPECT_EQ(SaveLoad::Path(), engine::Application::DataFolder() + "/gamedata.bin");
    EXPECT_EQ(std::filesystem::path(SaveLoad::Path()), File());
}

}  // namespace
