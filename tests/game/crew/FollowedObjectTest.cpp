// The fire engine: slot layout, slots from the saved crew, and the drive of one physics step.

#include <gtest/gtest.h>

#include <vector>

#include "game/crew/FollowedObject.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// Compares axis by axis, so a failure tells which component is off.
void ExpectNear(const Vector3& got, const Vector3& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

struct LayoutCase {
    int slots;
    std::vector<Vector3> expected;
};

TEST(FollowedObjectLayout, SlotsLieOnACircleStartingOnLocalX) {
    // Slot i of n stands at i × 360° / n, counted from +X towards +Z. With three slots the second
    // is at 120°: 0.2 × cos 120° = -0.1 and 0.2 × sin 120° = 0.1732. The third, at 240°, mirrors
    // it in z.
    const LayoutCase cases[] = {
        {1, {{0.2f, 0, 0}}},
        {2, {{0.2f, 0, 0}, {-0.2f, 0, 0}}},
        {3, {{0.2f, 0, 0}, {-0.1f, 0, 0.1732f}, {-0.1f, 0, -0.1732f}}},
        {4, {{0.2f, 0, 0}, {0, 0, 0.2f}, {-0.2f, 0, 0}, {0, 0, -0.2f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slots);
        const auto got = FollowedObject::RadiusPositions(c.slots, 0.2f);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            ExpectNear(got[i], c.expected[i], 1e-4f);
            // Exactly zero, not just close: the layout must not lift a slot off the engine's
            // plane.
            EXPECT_EQ(got[i].y, 0.0f);
        }
    }
}

TEST(FollowedObjectLayout, NoSlotsBelowOne) {
    EXPECT_TRUE(FollowedObject::RadiusPositions(0, 0.2f).empty());
    // A negative count gives an empty list just as 0 does, and must not turn into a huge size.
    EXPECT_TRUE(FollowedObject::RadiusPositions(-3, 0.2f).empty());
}

class FollowedObjectTest : public GameSceneTest {};

TEST_F(FollowedObjectTest, InitializeMakesOneSlotPerSavedFiremanAndReturnsTheListItself) {
    Store(1, 0, 3);
    FollowedObject* fe = MakeEngine(1);
    fe->transform().SetPosition(Vector3(5, 0, 5));
    auto& slots = fe->Initialize();
    // The addresses are compared because equal contents would not tell the list from a copy of it.
    EXPECT_EQ(&slots, &fe->slots);
    ASSERT_EQ(slots.size(), 3u);
    for (const auto& slot : slots) {
        EXPECT_EQ(slot->object().name(), "Slot");
        EXPECT_EQ(slot->parent(), &fe->transform());
    }
    ExpectNear(slots[1]->localPosition(), Vector3(-0.1f, 0, 0.1732f), 1e-4f);
    // Slots are placed in the engine's local space: 0.2 along X from an engine at 5 is 5.2 in the
    // world.
    ExpectNear(slots[0]->position(), Vector3(5.2f, 0, 5), 1e-4f);
}

TEST_F(FollowedObjectTest, ASavedCrewOfNoneMakesNoSlot) {
    Store(1, 0, 0);
    EXPECT_TRUE(MakeEngine(1)->Initialize().empty());
}

TEST_F(FollowedObjectTest, AThirdSlotMovesTheFirstTwoToATriangle) {
    FollowedObject* fe = MakeEngine(1);
    engine::Transform* a = fe->AddSlot();
    engine::Transform* b = fe->AddSlot();
    ExpectNear(b->localPosition(), Vector3(-0.2f, 0, 0), 1e-4f);
    // Every new slot spaces out all of them again. The second goes from 180° to 120° and the new
    // one takes 240°, while the first stays at 0°. The transforms themselves are kept, so whoever
    // holds a pointer to one follows the move.
    engine::Transform* c = fe->AddSlot();
    ExpectNear(a->localPosition(), Vector3(0.2f, 0, 0), 1e-4f);
    ExpectNear(b->localPosition(), Vector3(-0.1f, 0, 0.1732f), 1e-4f);
    ExpectNear(c->localPosition(), Vector3(-0.1f, 0, -0.1732f), 1e-4f);
}

struct StickCase {
    float horizontal, vertical;
    Vector3 velocity;  // with speed 50 and the 0.02 s step
};

TEST_F(FollowedObjectTest, TheStickSetsTheVelocityInEveryPhysicsStep) {
    // Up on the stick drives along +X and right along -Z. A full tilt gives 50 × 0.02 = 1. (1, 1)
    // gives (1, 0, -1), longer than 1, because the engine does not shorten a diagonal.
    const StickCase cases[] = {
        {0, 1, {1, 0, 0}},   {1, 0, {0, 0, -1}}, {-1, 0, {0, 0, 1}},
        {0, -1, {-1, 0, 0}}, {1, 1, {1, 0, -1}}, {0.5f, 0, {0, 0, -0.5f}},
    };
    FollowedObject* fe = MakeEngine(50);
    Sound* sound = MakeSound(0.6f);
    fe->sound = sound;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << ", " << c.vertical);
        fe->joystick->SetAxes(c.horizontal, c.vertical);
        Step();
        ExpectNear(fe->rb->velocity(), c.velocity, 1e-6f);
        EXPECT_FLOAT_EQ(VolumeOf(sound, Sound::kCrownRun), 0.6f);
        // The marker faces against the travel.
        ExpectNear(fe->marker->forward(), -engine::math::Normalized(c.velocity), 1e-5f);
    }
    // Centred: stopped and silent in the very same step.
    fe->joystick->Reset();
    Step();
    EXPECT_EQ(fe->rb->velocity(), Vector3(0));
    EXPECT_EQ(VolumeOf(sound, Sound::kCrownRun), 0.0f);
    EXPECT_TRUE(sound->SoundAudioSources[Sound::kCrownRun]->isPlaying());
}

TEST_F(FollowedObjectTest, ACentredStickKeepsTheFallAndTheRunningSound) {
    // Unlike the other engines here, this one falls. The stick is never touched, so the only
    // velocity is the fall.
    FollowedObject* fe = MakeEngine(50, true);
    Sound* sound = MakeSound(0.6f);
    fe->sound = sound;
    Step(5);
    const Vector3 v = fe->rb->velocity();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_LT(v.y, -0.5f);
    // The running sound follows the velocity that is left, not the stick, so a falling engine is
    // heard even with the stick centred.
    EXPECT_FLOAT_EQ(VolumeOf(sound, Sound::kCrownRun), 0.6f);
}

TEST_F(FollowedObjectTest, TheHeadingStaysWhenTheStickIsLetGoWhateverSpeedIsLeft) {
    // What is left of the velocity after the stick: none, the specks a resting body keeps, a fall, a
    // bounce, and a tilt too small to count as travel.
    struct Case {
        const char* name;
        float horizontal;
        float vy;
    };
    const Case cases[] = {
        {"stopped", 0, 0},
        {"a speck down", 0, -2e-6f},
        {"a speck up", 0, 5e-6f},
        {"just moving down", 0, -2e-5f},
        {"falling", 0, -0.8f},
        {"bouncing", 0, 0.3f},
        {"a tilt below travel", 1e-7f, -0.4f},
    };
    FollowedObject* fe = MakeEngine(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case first turns the marker to a known heading, so a turn made in the case before
        // cannot hide a wrong one.
        fe->joystick->SetAxes(1, 0);  // right: heading -Z, the marker facing +Z
        Step();
        ExpectNear(fe->marker->forward(), Vector3(0, 0, 1), 1e-5f);
        fe->joystick->SetAxes(c.horizontal, 0);
        // Put in place before the step, so the drive finds this vertical speed together with the
        // released stick. If the marker faced against the whole velocity, a fall would tip it
        // upright.
        fe->rb->SetVelocity(Vector3(0, c.vy, 0));
        Step();
        EXPECT_EQ(fe->rb->velocity().y, c.vy) << "the vertical velocity is kept";
        ExpectNear(fe->marker->forward(), Vector3(0, 0, 1), 1e-5f);
        ExpectNear(fe->marker->up(), Vector3(0, 1, 0), 1e-5f);
    }
    // Driving while falling or climbing: the model stays level, facing against the ground travel.
    fe->joystick->SetAxes(0, 1);
    fe->rb->SetVelocity(Vector3(0, -0.6f, 0));
    Step();
    // The travel is along +X, so the marker faces -X and stays level. The fall of 0.6 must not
    // enter into the direction.
    ExpectNear(fe->marker->forward(), Vector3(-1, 0, 0), 1e-5f);
}

TEST_F(FollowedObjectTest, StartLaysOutSlotsAndLevelsTheFirstChild) {
    FollowedObject* fe = MakeEngine(1);
    fe->transform().SetEuler(Vector3(0, 90, 0));
    // The engine is turned as well, and the check below reads the world rotation, so the start
    // must undo the parent's 90° along with the marker's own angles.
    fe->marker->SetEuler(Vector3(10, 20, 30));
    // Both slots start at the engine's centre and are put straight into the list, past AddSlot, so
    // only the start can move them apart.
    fe->slots.push_back(&Object("Slot", Vector3(0), &fe->transform())->transform());
    fe->slots.push_back(&Object("Slot", Vector3(0), &fe->transform())->transform());
    Step();
    EXPECT_LT(engine::math::Angle(fe->marker->rotation(), engine::math::Identity()), 1e-3f);
    ExpectNear(fe->slots[1]->localPosition(), Vector3(-0.2f, 0, 0), 1e-4f);
}

}  // namespace
