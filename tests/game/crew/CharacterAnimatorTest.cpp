// A fireman's animation and tools: the chop sequence, fire fighting and facing.

#include <gtest/gtest.h>

#include <cmath>

#include "game/hazards/ChoppedObject.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// One started fireman in an otherwise empty scene. The tests call his tools directly and read the
// results from the animator, the props and the sound volumes.
class CharacterAnimatorTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        sound = MakeSound(0.6f);
        engine::SceneObject* o = MakeFireman(scene());
        // Set before the first step, so the sound is in place when the fireman starts.
        o->Find<CharacterController>()->sound = sound;
        tools = o->Find<CharacterAnimator>();
        animator = o->Find<engine::Animator>();
        Step();  // the fireman starts
    }
    ChoppedObject* MakeDoor() {
        auto* door = Object("Door", Vector3(0, 0, 1))->AddComponent<ChoppedObject>();
        door->shatter = true;
        return door;
    }
    // Whether a chop fired since the last look.
    bool Chopped() {
        const bool set = animator->IsTriggerSet("axe");
        // Clearing the trigger makes each call report only what came after the one before.
        // Otherwise the first chop would still be seen at 0.38 s.
        animator->ResetTrigger("axe");
        return set;
    }
    bool AxeShown() const { return tools->axe->activeSelf(); }

    Sound* sound = nullptr;
    CharacterAnimator* tools = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(CharacterAnimatorTest, TwoChopsComeAtZeroAndPointFourAndTheDoorBreaksAtPointEight) {
    engine::Ref<ChoppedObject> door = MakeDoor();
    tools->Chop(2, door);
    // The first chop happens inside the call to Chop, before any time passes.
    EXPECT_TRUE(Chopped());
    EXPECT_TRUE(AxeShown());
    EXPECT_FLOAT_EQ(VolumeOf(sound, Sound::kKickWood), 0.6f);
    sound->SoundSlider->value = 0.3f;  // a slider moved between chops changes the second
    // A step is 0.02 s. The checks fall after 19, 21, 39 and 41 steps, one step on either side of
    // 0.4 s and 0.8 s, so rounding cannot decide them.
    Step(19);                          // 0.38 s
    EXPECT_FALSE(Chopped());
    Step(2);  // 0.42 s
    EXPECT_TRUE(Chopped());
    EXPECT_FLOAT_EQ(VolumeOf(sound, Sound::kKickWood), 0.3f);
    Step(18);  // 0.78 s
    EXPECT_TRUE(door);
    EXPECT_TRUE(AxeShown());
    Step(2);  // 0.82 s
    EXPECT_FALSE(door);
    EXPECT_FALSE(AxeShown());
    // The door breaks at the moment a third chop would be due, and no such chop is made.
    EXPECT_FALSE(Chopped());
    EXPECT_EQ(tools->RunningSequenceCount(), 0);
}

TEST_F(CharacterAnimatorTest, StopChopLeavesTheDoorWholeAndANewSequenceStartsOver) {
    engine::Ref<ChoppedObject> door = MakeDoor();
    tools->Chop(2, door);
    // At 0.5 s both chops are done and only the breaking of the door is outstanding.
    Step(25);  // 0.5 s
    tools->StopChop();
    EXPECT_FALSE(AxeShown());
    // Runs on to 1.5 s, far past the 0.8 s at which the stopped sequence would have broken the
    // door.
    Step(50);
    EXPECT_TRUE(door);
    // Drops the trigger left by the stopped sequence's second chop, so the next check can only see
    // the new one.
    Chopped();
    tools->Chop(2, door);
    EXPECT_TRUE(Chopped());
    // Counted from the second call: the door is whole at 0.78 s and broken at 0.82 s, with nothing
    // carried over from the first sequence.
    Step(39);
    EXPECT_TRUE(door);
    Step(2);
    EXPECT_FALSE(door);
}

TEST_F(CharacterAnimatorTest, NoChopsBreakTheDoorAtOnce) {
    engine::Ref<ChoppedObject> door = MakeDoor();
    // A sequence takes 0.4 s for each chop, so none takes no time, and nothing is left running
    // even right after the call.
    tools->Chop(0, door);
    EXPECT_EQ(tools->RunningSequenceCount(), 0);
    EXPECT_FALSE(Chopped());
    EXPECT_FALSE(AxeShown());
    Step();  // destruction takes effect at the end of the frame
    EXPECT_FALSE(door);
}

TEST_F(CharacterAnimatorTest, ExtinguishSwitchesPropsLookTargetAndTheSharedSound) {
    engine::Transform* fire = &Object("Fire", Vector3(3, 0, 0))->transform();
    tools->Extinguish(fire, true, sound);
    EXPECT_TRUE(animator->GetBool("FireFight"));
    EXPECT_EQ(tools->lookTarget.Get(), fire);
    EXPECT_FLOAT_EQ(VolumeOf(sound, Sound::kFireSound), 0.6f);
    for (const auto& prop : tools->extinguisher)
        EXPECT_TRUE(prop->activeSelf());
    tools->Extinguish(fire, false, sound);
    EXPECT_FALSE(animator->GetBool("FireFight"));
    EXPECT_FALSE(tools->lookTarget);
    // Switching the sound off means volume 0 while the source plays on; stopping the source would
    // fail the next check.
    EXPECT_EQ(VolumeOf(sound, Sound::kFireSound), 0.0f);
    EXPECT_TRUE(sound->SoundAudioSources[Sound::kFireSound]->isPlaying());
    for (const auto& prop : tools->extinguisher)
        EXPECT_FALSE(prop->activeSelf());
}

TEST_F(CharacterAnimatorTest, FacingClosesEightTimesTheFrameTimeOfTheTurn) {
    struct Case {
        float frameSeconds;
        float remainingShare;  // of the 90° turn after one call
    };
    // One call closes 8 × frame time of the turn, at most all of it. At 1/60 s that is 8/60, which
    // leaves 78° of 90°. At 1/8 s it is exactly 1, and at 1/4 s the 2 is limited to 1, so he does
    // not turn too far.
    const Case cases[] = {{1.0f / 60, 1 - 8.0f / 60}, {1.0f / 8, 0}, {1.0f / 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameSeconds);
        tools->transform().SetRotation(engine::math::Identity());
        // The tick sets the frame time that the following Look works with.
        e.Tick(c.frameSeconds);
        // The aim point's height is ignored: he only turns about the vertical axis, here to face +X.
        tools->Look(tools->transform().position() + Vector3(5, 3, 0));
        const engine::Quaternion aim = engine::math::FromEuler(Vector3(0, 90, 0));
        EXPECT_NEAR(engine::math::Angle(tools->transform().rotation(), aim), 90 * c.remainingShare, 0.05f);
    }
}

TEST_F(CharacterAnimatorTest, AFighterFacesTheFireRatherThanHisSlot) {
    engine::Transform* fire = &Object("Fire", tools->transform().position() + Vector3(0, 0, -4))->transform();
    tools->Extinguish(fire, true, sound);
    // At 0.5 s the share is 8 × 0.5 = 4, limited to 1, so a single Look finishes the turn.
    e.Tick(0.5f);
    // This point alone would turn him to 90°. The fire behind him is at 180°, and that is where he
    // must end up.
    tools->Look(tools->transform().position() + Vector3(5, 0, 0));
    EXPECT_LT(engine::math::Angle(tools->transform().rotation(), engine::math::FromEuler(Vector3(0, 180, 0))),
              0.05f);
}

TEST_F(CharacterAnimatorTest, MoveWithoutAnAnimatorChangesNothing) {
    // This object has no Animator, so the reference stays empty after the start and both calls to
    // Move must cope with that.
    CharacterAnimator* bare = Object("Bare")->AddComponent<CharacterAnimator>();
    Step();
    bare->Move(true, 5);
    bare->Move(false, 0);
    EXPECT_FALSE(bare->animator);
    tools->Move(true, 7);
    EXPECT_TRUE(animator->GetBool("move"));
    EXPECT_FLOAT_EQ(animator->GetFloat("moveBlend"), 7);
}

}  // namespace
