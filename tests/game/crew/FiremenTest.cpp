// The crew spawner: one fireman per slot, spawn points in turn, copies under the crew's root.

#include <gtest/gtest.h>

#include "game/crew/Firemen.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// A crew with four spawn points and a fire engine without slots; each test adds slots or has them
// made from a save.
class FiremenTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        engine::SceneObject* root = Object("Crew");
        crew = root->AddComponent<Firemen>();
        // The template lives in a scene of its own, so it is neither run nor mistaken for a member
        // of the crew in the tested scene.
        crew->template_ = &MakeFireman(templates)->transform();
        const Vector3 points[] = {{-5, 0, 0}, {5, 0, 0}, {0, 0, -5}, {0, 0, 5}};
        for (const Vector3& p : points)
            crew->spawnPoint.push_back(&Object("Spawn", p)->transform());
        fireEngine = MakeEngine(1);
    }

    engine::Scene templates{nullptr, "templates"};  // holds templates; runs nothing
    Firemen* crew = nullptr;
    FollowedObject* fireEngine = nullptr;
};

TEST_F(FiremenTest, SixFiremenAppearAtTheFourSpawnPointsInTurn) {
    const Vector3 expected[] = {{-5, 0, 0}, {5, 0, 0}, {0, 0, -5}, {0, 0, 5}, {-5, 0, 0}, {5, 0, 0}};
    for (const Vector3& where : expected) {
        engine::Transform* slot = fireEngine->AddSlot();
        CharacterController* fireman = crew->AddFireMan(slot, fireEngine, nullptr);
        ASSERT_NE(fireman, nullptr);
        // Compared exactly, because no step has run since the spawn and nothing has moved him.
        EXPECT_EQ(fireman->transform().position(), where);
        EXPECT_EQ(fireman->target.Get(), slot);
        EXPECT_EQ(fireman->transform().parent(), &crew->transform());
        EXPECT_EQ(fireman->followedObject.Get(), fireEngine->Find<engine::Rigidbody>());
    }
    EXPECT_EQ(crew->count(), 6);
    // The index of the last spawn point used, not the number of firemen: the sixth has index 5,
    // and 5 mod 4 = 1.
    EXPECT_EQ(crew->spawnCount, 1);
}

TEST_F(FiremenTest, InitializeSpawnsOnePerSavedFiremanAndHandsTheAgentItsSlot) {
    // Saved first, because both the engine's slots and the crew are made from the saved number.
    Store(1, 0, 3);
    Sound* sound = MakeSound(1);
    auto& slots = fireEngine->Initialize();
    crew->Initialize(slots, fireEngine, sound);
    ASSERT_EQ(crew->count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Fireman i belongs to slot i, so the order of the slots decides who stands where.
        EXPECT_EQ(crew->firemen[static_cast<size_t>(i)]->target, slots[static_cast<size_t>(i)]);
        EXPECT_EQ(crew->firemen[static_cast<size_t>(i)]->sound.Get(), sound);
    }
    // Switching the crew's root off hides every fireman.
    crew->object().SetActive(false);
    for (const auto& fireman : crew->firemen)
        EXPECT_FALSE(fireman->object().activeInHierarchy());
}

TEST_F(FiremenTest, ASavedCrewOfNoneSpawnsNobody) {
    Store(1, 0, 0);
    crew->Initialize(fireEngine->Initialize(), fireEngine, nullptr);
    EXPECT_EQ(crew->count(), 0);
    EXPECT_EQ(crew->transform().childCount(), 0);
}

TEST_F(FiremenTest, MoreSavedFiremenThanSlotsSpawnsOnlyForTheSlots) {
    Store(1, 0, 4);
    // The slots are made by hand here, since the engine would make as many as the save asks for.
    // Of 4 saved and 2 slots the smaller number counts.
    std::vector<engine::Ref<engine::Transform>> two{fireEngine->AddSlot(), fireEngine->AddSlot()};
    crew->Initialize(two, fireEngine, nullptr);
    EXPECT_EQ(crew->count(), 2);
}

}  // namespace
