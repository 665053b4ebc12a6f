// Choppable obstacles: chopping by trigger and by contact, the break into fragments, tutorial doors,
// the burst on layer 7, the lock removed by layer 8, and the edit-time preparation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "game/hazards/Cat.h"
#include "game/hazards/ChoppedObject.h"
#include "game/hazards/Destructable.h"
#include "game/hazards/EditorDestructable.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "tests/game/hazards/HazardSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// Drives ChoppedObject through the real physics step and then reads the scene to see what broke.
// Each test builds its obstacle with MakeDoor or MakeCrate and sends in a fireman or a dropped
// box, or calls DestroyChoppedObject directly to skip the chopping. Broken turns the state of a
// door into one answer. Timing is counted in steps of 0.02 s, so a chop of 0.4 s takes 20 steps.
// Table tests call FreshScene for each case, which replaces both the scene and `level`, so
// pointers from the case before must not be used again.
class ChoppedObjectTest : public HazardSceneTest {
  protected:
    // A cat: it comes after the doors in the tutorial's order, where a hostage would come before door 1.
    void KeepFromWinning() override {
        level->cats.push_back(Object("Far Cat", Vector3(90, 0, 0))->AddComponent<Cat>());
    }

    // A door with fragments as the content holds one: a kinematic root with the chop zone (a trigger
    // 1.2 deep) and the Destructable, the intact model (a thin wall along X) and two planks, prepared
    // by EditorDestructable.
    ChoppedObject* MakeDoor(Vector3 at, const std::string& name = "Door") {
        engine::SceneObject* o = Object(name, at);
        auto* body = o->AddComponent<engine::Rigidbody>();
        body->kinematic = true;
        auto* zone = o->AddComponent<engine::BoxCollider>();
        zone->isTrigger = true;
        // Reaches 0.6 in front of and behind the door, while the wall made below ends at 0.05, so
        // a body can stand in the zone without touching the wood.
        zone->size = Vector3(1.2f, 1, 1.2f);
        zone->center = Vector3(0, 0.5f, 0);
        auto* door = o->AddComponent<ChoppedObject>();
        door->lvl = level;
        o->AddComponent<Destructable>();
        auto* editor = o->AddComponent<EditorDestructable>();
        // The order of the children matters: the preparation takes the first one as the intact
        // model and the rest as fragments, so the model must be created before the planks.
        engine::SceneObject* model = Object("Model", at + Vector3(0, 0.5f, 0), &o->transform());
        model->transform().SetLocalScale(Vector3(1, 1, 0.1f));
        for (float x : {-0.25f, 0.25f}) {
            engine::SceneObject* plank = Object("Plank", at + Vector3(x, 0.5f, 0), &o->transform());
            plank->transform().SetLocalScale(Vector3(0.45f, 1, 0.1f));
        }
        // Has to run after all the children exist, because the Destructable is filled from them.
        editor->AddEverything();
        editor->AddColliderGeneral();
        return door;
    }
    // A shattering or locked obstacle: a kinematic body with one solid box, 1 unit on each side.
    ChoppedObject* MakeCrate(Vector3 at) {
        engine::SceneObject* o = Object("Crate", at);
        o->AddComponent<engine::Rigidbody>()->kinematic = true;
        // Raised by half its height, so a crate placed at y = 0 spans 0 to 1 and its top is where
        // the fireman and the dropped boxes land.
        o->AddComponent<engine::BoxCollider>()->center = Vector3(0, 0.5f, 0);
        auto* crate = o->AddComponent<ChoppedObject>();
        crate->lvl = level;
        return crate;
    }
    // A fireman whose body the simulation moves (floating unless `gravity`).
    engine::SceneObject* MakeLooseFireman(Vector3 at, bool gravity = false) {
        engine::SceneObject* o = MakeFireman(scene(), "Fireman", at, false);
        o->SetLayer(6);
        o->Find<engine::Rigidbody>()->affectedByGravity = gravity;
        return o;
    }
    // A box dropped on something from just above it.
    engine::SceneObject* Drop(Vector3 at, int layer) {
        engine::SceneObject* o = Object("Dropped", at);
        o->SetLayer(layer);
        o->AddComponent<engine::Rigidbody>();
        // Half a side is 0.1, so a box dropped at y = 1.15 starts with its underside at 1.05, just
        // 0.05 above the top of a door or crate.
        o->AddComponent<engine::BoxCollider>()->size = Vector3(0.2f);
        return o;
    }
    Tutorial* AddTutorial() {
        auto* pointer = Object("Tutorial")->AddComponent<Tutorial>();
        // Besides being part of the tutorial, the safe zone serves the tests as a neutral target:
        // they point at it first and then look whether a break moved the pointer away.
        pointer->safeZone = &Object("Safe Zone", Vector3(0, 0, -20))->transform();
        level->tutorial = pointer;
        return pointer;
    }
    // Compares two independent signs, the active fragments and the intact model with the root's
    // collider, and expects exactly one to hold. A door whose model is hidden while a fragment is
    // still inactive gives false for both and fails here, whatever the caller expected.
    static bool Broken(const ChoppedObject& door) {
        const auto* parts = door.Find<Destructable>();
        // Starts false for an empty list; otherwise a door without fragments would count as
        // broken, since no part could contradict it.
        bool fragments = !parts->parts.empty();
        for (const auto& part : parts->parts)
            fragments = fragments && part->object().activeSelf();
        const bool whole = parts->mainPart->activeSelf() && door.Find<engine::BoxCollider>()->enabled();
        EXPECT_NE(fragments, whole) << "half broken";
        return fragments;
    }
};

// With a count of 2 and 0.4 s for a chop, the door should give way after 40 steps. The staying
// fireman is checked shortly before and shortly after that; the leaving one goes after 25 steps
// (0.5 s), when the first chop is over but the second is not.
TEST_F(ChoppedObjectTest, ADoorBreaksPointEightSecondsAfterAFiremanEntersIfHeStays) {
    struct Case {
        int leaveAfterSteps;  // 0: he stays
        bool broken;
    };
    for (const Case& c : {Case{0, true}, Case{25, false}}) {
        SCOPED_TRACE(c.leaveAfterSteps);
        FreshScene();
        ChoppedObject* door = MakeDoor(Vector3(0));
        engine::SceneObject* fireman = MakeLooseFireman(Vector3(0, 0.5f, -3));
        // Steps once with the fireman still outside, so that moving him afterwards is a real entry
        // into the trigger.
        Step();
        EXPECT_EQ(door->count, 2) << "the default count";
        fireman->transform().SetPosition(Vector3(0, 0.5f, -0.4f));  // in the zone, off the wall
        Step();                                                     // enters: the first chop
        if (c.leaveAfterSteps > 0) {
            Step(c.leaveAfterSteps - 1);
            fireman->transform().SetPosition(Vector3(0, 0.5f, -3));
            // Two more seconds, far beyond the 0.8 s, to show that the sequence was dropped and
            // does not finish without him.
            Step(100);
            EXPECT_FALSE(Broken(*door));
            continue;
        }
        // The entering step counts too: 1 + 38 = 39 steps make 0.78 s, and three more make 42
        // steps, or 0.84 s, which brackets the 0.8 s without depending on the exact step.
        Step(38);  // 0.78 s
        EXPECT_FALSE(Broken(*door));
        Step(3);  // 0.84 s
        EXPECT_TRUE(Broken(*door));
    }
}

TEST_F(ChoppedObjectTest, AShatteringObstacleVanishesAfterOneOrTwoChopsOfTheFiremanOnIt) {
    // Seeds for which the shared source draws 1 and 2 chops.
    int seedFor[3] = {-1, -1, -1};
    // Tries seeds from 1 upwards until both results have turned up. The drawn number is the index,
    // so slot 0 stays unused, and -1 can mean "not found" because no tried seed is negative. A
    // later seed may replace an earlier one for the same result, which does no harm.
    for (int seed = 1; seedFor[1] < 0 || seedFor[2] < 0; ++seed) {
        engine::Random::Seed(seed);
        seedFor[engine::Random::Between(1, 3)] = seed;
    }
    struct Case {
        int chops;
        int leaveAfterSteps;  // 0: he stays on it
    };
    // The last case leaves after 10 steps, 0.2 s, in the middle of the first of two chops.
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{2, 10}}) {
        SCOPED_TRACE("chops " + std::to_string(c.chops) + ", leaving after " +
                     std::to_string(c.leaveAfterSteps));
        FreshScene();
        // Held by a Ref because the obstacle is destroyed during the test; the Ref then reads as
        // empty, where a plain pointer would dangle.
        engine::Ref<ChoppedObject> crate = MakeCrate(Vector3(0));
        crate->shatter = true;
        engine::SceneObject* fireman = MakeLooseFireman(Vector3(0, 1.12f, 0), true);  // he lands on it
        auto* animator = fireman->Find<engine::Animator>();
        // Seeded after the scene is built, because the wanted number has to be the next one drawn.
        // Any other draw between this line and the landing would change the number of chops.
        engine::Random::Seed(seedFor[c.chops]);
        int steps = 0;
        // The step in which he lands is not fixed, so the timing starts at the first "axe" trigger
        // instead. The limit keeps a missing chop from looping forever.
        while (!animator->IsTriggerSet("axe") && steps < 50) {
            Step();
            ++steps;
        }
        ASSERT_LT(steps, 50) << "no chop on landing";
        if (c.leaveAfterSteps > 0) {
            Step(c.leaveAfterSteps);
            fireman->transform().SetPosition(Vector3(0, 3, 5));
            Step(100);
            EXPECT_TRUE(crate) << "the contact ended first";
            continue;
        }
        // One chop gives 20 steps and two give 40. The obstacle must still be there 2 steps before
        // that and be gone 1 step after it.
        const int chopSteps = c.chops * 20;
        Step(chopSteps - 2);
        EXPECT_TRUE(crate);
        Step(3);
        EXPECT_FALSE(crate);
        EXPECT_EQ(scene().Find("Crate"), nullptr) << "the whole object goes";
    }
}

// Breaks doors directly and follows both effects on the tutorial: which list entries are emptied
// and where the pointer goes. A tutorial door outside the list empties nothing, yet still makes
// the pointer choose its target again, which is then the first door.
TEST_F(ChoppedObjectTest, TutorialDoorsClearTheirEntryAndMoveThePointerOnWhenTheyBurst) {
    struct Case {
        std::string name;
        int breaking;  // 0, 1: the doors in the list; 2: a tutorial door that is not in it
        int breaks;
        std::vector<bool> entriesLeft;
        int target;  // the door the pointer goes to
    };
    const Case cases[] = {
        {"the first door", 0, 1, {false, true}, 1},
        {"a door not in the list", 2, 1, {true, true}, 0},
        {"the first door twice", 0, 2, {false, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene();
        Tutorial* pointer = AddTutorial();
        std::vector<ChoppedObject*> doors;
        for (int i = 0; i < 3; ++i) {
            doors.push_back(MakeDoor(Vector3(5.0f * static_cast<float>(i), 0, 0)));
            doors.back()->tutorial = true;
        }
        // The third door is left out on purpose; it is the one the second case breaks.
        pointer->doors = {&doors[0]->transform(), &doors[1]->transform()};
        pointer->target = pointer->safeZone;
        Step();
        for (int i = 0; i < c.breaks; ++i) {
            // Put back before every break, so that the second break has to move the pointer itself
            // and cannot pass on the target left by the first.
            pointer->target = pointer->safeZone;
            doors[static_cast<size_t>(c.breaking)]->DestroyChoppedObject();
            EXPECT_EQ(pointer->target.Get(), &doors[static_cast<size_t>(c.target)]->transform())
                << "DecreaseDoors, break " << i;
        }
        EXPECT_TRUE(Broken(*doors[static_cast<size_t>(c.breaking)]));
        // A cleared entry stays in the list as an empty reference, so the other doors keep their
        // indices.
        ASSERT_EQ(pointer->doors.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(static_cast<bool>(pointer->doors[i]), c.entriesLeft[i]) << "entry " << i;
    }
}

// The tutorial knows doors by transform and not by component, so everything listed under one
// transform is cleared together, whichever component on that object did the breaking.
TEST_F(ChoppedObjectTest, DoorsSharingOneTransformClearEveryEntryOfItWhenOneBursts) {
    struct Case {
        std::string name;
        bool listedTwice;      // the tutorial lists the shared transform in both entries
        bool secondComponent;  // a second door component on the same object breaks it
        std::vector<bool> entriesLeft;
    };
    const Case cases[] = {
        {"one door in both entries", true, false, {false, false}},
        {"two door components on one object", false, true, {false, true}},
        {"two door components, listed in both entries", true, true, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene();
        Tutorial* pointer = AddTutorial();
        ChoppedObject* shared = MakeDoor(Vector3(0));
        ChoppedObject* other = MakeDoor(Vector3(5, 0, 0));
        // The twin gets no Destructable of its own. Both components sit on one object and share
        // its fragments, which is why Broken can be asked about `shared` even when the twin did
        // the breaking.
        auto* twin = shared->object().AddComponent<ChoppedObject>();
        for (ChoppedObject* d : {shared, other, twin}) {
            d->tutorial = true;
            d->lvl = level;
        }
        pointer->doors = {&shared->transform(), c.listedTwice ? &shared->transform() : &other->transform()};
        Step();
        pointer->target = pointer->safeZone;
        (c.secondComponent ? twin : shared)->DestroyChoppedObject();
        EXPECT_TRUE(Broken(*shared));
        ASSERT_EQ(pointer->doors.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(static_cast<bool>(pointer->doors[i]), c.entriesLeft[i]) << "entry " << i;
        // The pointer moved on past the broken door: to the other door, or past both to the cat.
        EXPECT_EQ(pointer->target.Get(),
                  c.entriesLeft[1] ? &other->transform() : &level->cats[0]->transform());
    }
}

TEST_F(ChoppedObjectTest, AShatteringTutorialDoorVanishesWithoutMovingThePointerOn) {
    Tutorial* pointer = AddTutorial();
    ChoppedObject* crate = MakeCrate(Vector3(0));
    crate->shatter = true;
    crate->tutorial = true;
    // Neither crate has a Destructable, so vanishing must work without fragments. The second crate
    // stays as a door the pointer could have moved to.
    pointer->doors = {&crate->transform(), &MakeCrate(Vector3(5, 0, 0))->transform()};
    pointer->target = pointer->safeZone;
    Step();
    crate->DestroyChoppedObject();
    Step();
    // Both crates have the same name, so finding the one at x = 5 shows that the one at the origin
    // is gone.
    EXPECT_EQ(scene().Find("Crate")->transform().position(), Vector3(5, 0, 0)) << "the first one is gone";
    EXPECT_EQ(pointer->target.Get(), pointer->safeZone.Get());
}

// The same box is dropped on layer 7 and on layer 0, so only the layer can explain the difference.
TEST_F(ChoppedObjectTest, ABodyOnLayerSevenBurstsADoorAtOnceWithoutMovingThePointerOn) {
    for (const int layer : {7, 0}) {
        SCOPED_TRACE(layer);
        FreshScene();
        Tutorial* pointer = AddTutorial();
        ChoppedObject* door = MakeDoor(Vector3(0));
        door->tutorial = true;
        pointer->doors = {&door->transform(), &MakeDoor(Vector3(5, 0, 0), "Other")->transform()};
        pointer->target = pointer->safeZone;
        Drop(Vector3(0, 1.15f, 0), layer);
        // 15 steps are 0.3 s, less than a single chop takes, so a door broken by now was burst by
        // the contact and not chopped.
        Step(15);
        EXPECT_EQ(Broken(*door), layer == 7);
        EXPECT_EQ(pointer->target.Get(), pointer->safeZone.Get());
        EXPECT_TRUE(pointer->doors[0]) << "only a finished chop sequence clears the entry";
    }
}

TEST_F(ChoppedObjectTest, ABodyOnLayerEightTakesALockedObstaclesPhysicsAwayAtTheEndOfTheFrame) {
    struct Case {
        bool locked;
        int layer;
        bool unlocked;
    };
    // Each of the two failing cases changes one condition of the first, the layer or the lock, so
    // both prove to be needed.
    for (const Case& c : {Case{true, 8, true}, Case{true, 0, false}, Case{false, 8, false}}) {
        SCOPED_TRACE(std::to_string(c.locked) + ", layer " + std::to_string(c.layer));
        FreshScene();
        engine::Ref<ChoppedObject> gate = MakeCrate(Vector3(0));
        gate->lockedShatter = c.locked;
        // Taken while the component is alive: unlocking removes the ChoppedObject but keeps its
        // object, which could no longer be reached through `gate`.
        const engine::SceneObject& object = gate->object();
        engine::SceneObject* key = Drop(Vector3(0, 1.15f, 0), c.layer);
        int steps = 0;
        // Stops in the step in which the component disappears, so the checks below also show that
        // the body and the collider went with it. The locked cases run through all 30 steps.
        while (gate && steps < 30) {
            Step();
            ++steps;
        }
        EXPECT_EQ(!gate, c.unlocked);
        EXPECT_EQ(object.Find<engine::Rigidbody>() == nullptr, c.unlocked);
        EXPECT_EQ(object.Find<engine::BoxCollider>() == nullptr, c.unlocked);
        // A key resting on the obstacle has its centre at 1 + 0.1 = 1.1, so a height below 0.5 is
        // only reached by falling through.
        Step(20);
        // Unlocked, the key falls through where the obstacle was; otherwise it lies on top.
        EXPECT_EQ(key->transform().position().y < 0.5f, c.unlocked);
    }
}

TEST_F(ChoppedObjectTest, TheEditTimePreparationFillsTheDestructableFromTheChildrenOnce) {
    engine::SceneObject* o = Object("Door");
    auto* parts = o->AddComponent<Destructable>();
    auto* editor = o->AddComponent<EditorDestructable>();
    std::vector<engine::SceneObject*> children;
    for (const char* name : {"Model", "Left", "Right"})
        children.push_back(Object(name, Vector3(0), &o->transform()));
    // The second run must find the bodies, colliders and list entries of the first and add none,
    // which is what the counts of 1 and 2 below check.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        editor->AddEverything();
        editor->AddColliderGeneral();
        EXPECT_EQ(editor->destructable.Get(), parts);
        EXPECT_EQ(parts->mainPart.Get(), children[0]);
        EXPECT_TRUE(children[0]->activeSelf());
        EXPECT_EQ(children[0]->FindAll<engine::BoxCollider>().size(), 1u);
        EXPECT_TRUE(children[0]->FindAll<engine::Rigidbody>().empty());
        ASSERT_EQ(parts->parts.size(), 2u);
        // Starts at 1 because child 0 is the model; fragment i is therefore entry i - 1. The
        // entries are the children's bodies, not the children themselves.
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(parts->parts[i - 1].Get(), children[i]->Find<engine::Rigidbody>());
            EXPECT_EQ(children[i]->FindAll<engine::Rigidbody>().size(), 1u);
            EXPECT_EQ(children[i]->FindAll<engine::BoxCollider>().size(), 1u);
            EXPECT_FALSE(children[i]->activeSelf());
        }
    }
    // Without a Destructable beside it there is nothing to fill.
    engine::SceneObject* bare = Object("Bare");
    Object("Child", Vector3(0), &bare->transform());
    // The child would have become the model or a fragment, so it has to stay as it was, without a
    // body.
    bare->AddComponent<EditorDestructable>()->AddEverything();
    EXPECT_EQ(bare->transform().GetChild(0)->object().Find<engine::Rigidbody>(), nullptr);
}

}  // namespace
