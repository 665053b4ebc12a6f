// Fires: shrinking while firemen stand in them, the one-second ending, and the payment on destruction.

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/BoxCollider.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Fire.h"
#include "game/level/Level.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// Puts firemen into the trigger volume of one fire and follows the scale of its flames step by
// step. Each fireman inside takes a share from the scale; below 0.2 `onDestroy` is set, and a
// second later the fire leaves the level's list, pays and is destroyed. `fire` is a Ref, so tests
// can ask whether it still exists. The level passes the stored upgrade to the fire when it starts,
// so Store has to come before the first Step, and a scale set by hand after it.
class FireTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        sound = MakeSound(0.6f);
        level = Object("Level")->AddComponent<Level>();
        engine::SceneObject* o = Object("Fire", Vector3(0, 0, 0));
        auto* volume = o->AddComponent<engine::BoxCollider>();
        volume->isTrigger = true;
        // Reaches 1 unit to each side, so crews spread over x from -0.5 to 0.5 stand inside and a
        // fireman at x = 10 is well outside.
        volume->size = Vector3(2, 2, 2);
        fire = o->AddComponent<Fire>();
        // The flames are a child with their own scale, so the trigger volume on the parent keeps
        // its size while they shrink.
        fire->particleSystem = &Object("Flames", Vector3(0), &o->transform())->transform();
        level->fires.push_back(fire.Get());
        // Keeps the level from being won while the fire burns.
        level->cats.push_back(Object("Cat", Vector3(50, 0, 0))->AddComponent<Cat>());
        level->soundManager = sound;
    }
    CharacterController* Fireman(Vector3 where) {
        engine::SceneObject* o = MakeFireman(scene(), "Fireman", where);
        return o->Find<CharacterController>();
    }
    float ScaleX() const { return fire->particleSystem->localScale().x; }
    // Physics steps until the ending starts, at most `limit`.
    int StepsUntilEnding(int limit) {
        int steps = 0;
        // Reads the fire in every round, which works because `onDestroy` is set a full second
        // before the fire goes away.
        while (!fire->onDestroy && steps < limit) {
            Step();
            ++steps;
        }
        return steps;
    }

    Sound* sound = nullptr;
    Level* level = nullptr;
    engine::Ref<Fire> fire;
};

struct PutOutCase {
    int firemen;
    int fightSpeed;
    float secondsToEnd;  // scale 1 to below 0.2: 0.8 × (5.5 − 0.1 × upgrades) / firemen
};

class FirePutOutTest : public FireTest, public testing::WithParamInterface<PutOutCase> {};

// Without upgrades one fireman needs 0.8 × 5.5 = 4.4 s, or 220 steps; two need half of that; five
// upgrades lower the divisor to 5.0 and the time to 4.0 s.
TEST_P(FirePutOutTest, InTheGivenTimeThenItEndsASecondLaterAndPaysOnce) {
    const PutOutCase c = GetParam();
    Store(1, 0, 3, c.fightSpeed);
    for (int i = 0; i < c.firemen; ++i)
        Fireman(Vector3(0.3f * static_cast<float>(i), 0, 0));
    int paid = 0;
    // Notes the money at the moment of the removal, when the 100 must not have been added yet.
    level->OnFireRemove += [&] { paid = level->moneyCount; };
    Step();  // the level hands the fire its scale
    EXPECT_FLOAT_EQ(fire->fireFightScale, 0.1f * static_cast<float>(c.fightSpeed));
    // The step above already shrank the fire, so it is counted as well.
    const int steps = 1 + StepsUntilEnding(1000);
    EXPECT_NEAR(static_cast<float>(steps) * kStep, c.secondsToEnd, 1.5f * kStep);
    EXPECT_LT(ScaleX(), 0.2f);
    EXPECT_EQ(level->fires.size(), 1u);
    // 49 steps are 0.98 s of the ending and two more make 1.02 s, so the fire must go within those
    // two.
    Step(49);
    EXPECT_TRUE(fire);
    EXPECT_EQ(level->fires.size(), 1u);
    Step(2);
    EXPECT_FALSE(fire);
    EXPECT_TRUE(level->fires.empty());
    // Removal pays nothing; the destruction pays 100, once.
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(level->moneyCount, 100);
    // Waits longer than another whole ending, so a second payment would show up.
    Step(60);
    EXPECT_EQ(level->moneyCount, 100);
}

INSTANTIATE_TEST_SUITE_P(Crews, FirePutOutTest,
                         testing::Values(PutOutCase{1, 0, 4.4f}, PutOutCase{2, 0, 2.2f},
                                         PutOutCase{1, 5, 4.0f}));

TEST_F(FireTest, AllThreeComponentsLoseTheSameAmountAndOnlyXCounts) {
    fire->particleSystem->SetLocalScale(Vector3(1, 2, 1));
    Fireman(Vector3(0));
    StepsUntilEnding(1000);
    const Vector3 s = fire->particleSystem->localScale();
    // The tolerance is a little more than one step of one fireman, 0.02 / 5.5 = 0.0036, because
    // the scale can pass 0.2 by up to that much. Y is still near 1.2 then and does not hold the
    // ending back.
    EXPECT_NEAR(s.x, 0.2f, 0.004f);
    EXPECT_NEAR(s.y, s.x + 1, 1e-4f);
    EXPECT_NEAR(s.z, s.x, 1e-6f);
}

TEST_F(FireTest, EnteringStartsTheFightAndLeavingStopsTheShrinkingWhereItIs) {
    CharacterController* fireman = Fireman(Vector3(10, 0, 0));
    auto* tools = fireman->Find<CharacterAnimator>();
    Step();
    EXPECT_EQ(ScaleX(), 1.0f);
    fireman->transform().SetPosition(Vector3(0));
    Step();
    EXPECT_TRUE(tools->animator->GetBool("FireFight"));
    EXPECT_EQ(tools->lookTarget.Get(), &fire->transform());
    EXPECT_FLOAT_EQ(VolumeOf(sound, Sound::kFireSound), 0.6f);
    ASSERT_EQ(fire->dummies.size(), 1u);
    // With the step of the entry this makes 100 steps, so the scale should be 1 - 100 × 0.02 / 5.5
    // = 0.636.
    Step(99);
    const float reached = ScaleX();
    EXPECT_NEAR(reached, 1 - 100 * kStep / 5.5f, 1e-4f);

    fireman->transform().SetPosition(Vector3(10, 0, 0));
    Step();
    EXPECT_FALSE(tools->animator->GetBool("FireFight"));
    EXPECT_EQ(VolumeOf(sound, Sound::kFireSound), 0.0f);
    EXPECT_TRUE(fire->dummies.empty());
    Step(50);
    // Compared exactly: once he is out, not even a rounding difference may be taken off.
    EXPECT_EQ(ScaleX(), reached);

    fireman->transform().SetPosition(Vector3(0));
    Step(10);
    EXPECT_NEAR(ScaleX(), reached - 10 * kStep / 5.5f, 1e-4f);
}

TEST_F(FireTest, TheDestroyedFireReleasesEveryFiremanStillInside) {
    std::vector<CharacterAnimator*> crew;
    for (float x : {-0.4f, 0.0f, 0.4f})
        crew.push_back(Fireman(Vector3(x, 0, 0))->Find<CharacterAnimator>());
    Step();
    ASSERT_EQ(fire->dummies.size(), 3u);
    // The crew keeps fighting through the ending too, so the flag has to hold until the very step
    // in which the fire disappears.
    while (fire) {
        for (auto* tools : crew)
            ASSERT_TRUE(tools->animator->GetBool("FireFight"));
        Step();
    }
    // Nobody walked out of the volume, so it is the destruction that has to put away the tools,
    // clear the look target and silence the sound.
    for (auto* tools : crew) {
        EXPECT_FALSE(tools->animator->GetBool("FireFight"));
        EXPECT_FALSE(tools->lookTarget);
        for (const auto& prop : tools->extinguisher)
            EXPECT_FALSE(prop->activeSelf());
    }
    EXPECT_EQ(VolumeOf(sound, Sound::kFireSound), 0.0f);
}

TEST_F(FireTest, WhileEndingItShrinksOnUntilMinusPointOne) {
    fire->particleSystem->SetLocalScale(engine::Vector3(0.19f));
    for (int i = 0; i < 6; ++i)
        Fireman(Vector3(0.2f * static_cast<float>(i) - 0.5f, 0, 0));
    Step();
    EXPECT_TRUE(fire->onDestroy);  // below 0.2 after the first step with firemen inside
    // Six firemen take 6 × 0.02 / 5.5 = 0.0218 a step, so 0.19 falls past -0.1 after 14 steps.
    // These 30 steps cover that and still end before the fire is removed at 50.
    Step(30);
    ASSERT_TRUE(fire);
    const float floor = ScaleX();
    EXPECT_LE(floor, -0.1f);
    EXPECT_GT(floor, -0.1f - 6 * kStep / 5.5f);
    Step(10);
    EXPECT_EQ(ScaleX(), floor);
}

TEST_F(FireTest, OnlyFiremenCount) {
    auto* stranger = Object("Barrel", Vector3(0))->AddComponent<engine::SphereCollider>();
    // With a body and a collider the barrel does overlap the volume; it is the fire that has to
    // ignore it.
    stranger->object().AddComponent<engine::Rigidbody>()->kinematic = true;
    Step(30);
    EXPECT_EQ(ScaleX(), 1.0f);
    EXPECT_TRUE(fire->dummies.empty());
}

TEST_F(FireTest, EachStepTakesTheStepLengthDividedByTheDivisor) {
    // Multiplying by the reciprocal instead differs in the last bit for these upgrade levels, within
    // the steps from 0.19 down to -0.1.
    Step();                  // the level's start, which hands the fire the stored upgrade
    fire->onDestroy = true;  // as if ending already: the fire stays for the whole test
    for (int upgrades : {1, 5, 25, 30}) {
        SCOPED_TRACE(upgrades);
        fire->particleSystem->SetLocalScale(Vector3(0.19f));
        fire->fireFightScale = 0.1f * static_cast<float>(upgrades);
        const float divisor = Fire::kBaseDivisor - fire->fireFightScale;
        CharacterController* fireman = Fireman(Vector3(0));
        // The slowest case, one upgrade with a divisor of 5.4, needs 0.29 × 5.4 / 0.02, about 79
        // steps, so 100 are enough for all four.
        for (int i = 0; i < 100 && ScaleX() > Fire::kDeadScale; ++i) {
            const float before = ScaleX();
            Step();
            // An exact comparison on purpose, since a tolerance would hide the last-bit difference
            // described above.
            ASSERT_EQ(ScaleX(), before - kStep / divisor) << "step " << i;
        }
        // Removed before the next round, because two firemen inside would double the amount taken
        // in each step.
        scene().DestroyImmediate(&fireman->object());
        Step();
    }
}

TEST_F(FireTest, TheRateFollowsTheUpgradeAndStaysPositive) {
    struct Case {
        float scale, ratePerSecond;
    };
    // The rate is 1 / (5.5 - scale), so 0.5 gives 1 / 5 = 0.2 and 5.0 gives 1 / 0.5 = 2. At 5.5
    // the divisor would be 0 and at 60 negative; there the rate stays at 2.
    const Case cases[] = {{0, 1 / 5.5f}, {0.5f, 0.2f}, {5.0f, 2.0f}, {5.5f, 2.0f}, {60, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        fire->fireFightScale = c.scale;
        EXPECT_NEAR(fire->ShrinkRate(), c.ratePerSecond, 1e-6f);
    }
}

}  // namespace
