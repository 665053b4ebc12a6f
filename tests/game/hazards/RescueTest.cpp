// Cats, their carriers and the safe zone: grabbing on contact, the zone's slot order, the run to the
// slot and the hand freed at its end.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/physics/BoxCollider.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Grab.h"
#include "game/hazards/HostageController.h"
#include "game/hazards/SafeZone.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "tests/game/hazards/HazardSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

class RescueTest : public HazardSceneTest {
  protected:
    void SetUp() override {
        HazardSceneTest::SetUp();
        catController.parameters = {{"Run", engine::AnimatorParameterType::Bool, false, 0}};
    }

    // A cat as the template holds it: a body without gravity, a small ball and an animator with "Run".
    Cat* MakeCat(Vector3 at) {
        engine::SceneObject* o = Object("Cat", at);
        o->SetLayer(10);
        o->AddComponent<engine::Rigidbody>()->affectedByGravity = false;
        o->AddComponent<engine::SphereCollider>()->radius = 0.05f;
        o->AddComponent<engine::Animator>()->controller = &catController;
        Cat* cat = o->AddComponent<Cat>();
        level->cats.push_back(cat);
        cat->Initialize(*level);  // what the level does for the cats of its list when it starts
        return cat;
    }
    // A zone 1 wide round `at` with slots 2 apart along +Z, the first at the zone's centre.
    SafeZone* MakeZone(Vector3 at, int slotCount, int count = 0) {
        engine::SceneObject* o = Object("Safe Zone", at);
        auto* volume = o->AddComponent<engine::BoxCollider>();
        volume->isTrigger = true;
        SafeZone* zone = o->AddComponent<SafeZone>();
        zone->count = count;
        for (int i = 0; i < slotCount; ++i)
            zone->slots.push_back(&Object("Slot " + std::to_string(i),
                                          at + Vector3(0, 0, 2.0f * static_cast<float>(i)), &o->transform())
                                       ->transform());
        return zone;
    }
    // A fireman who carries: kinematic, moved by the test, with a hand above his head.
    Grab* MakeCarrier(Vector3 at) {
        engine::SceneObject* o = MakeFireman(scene(), "Carrier", at);
        o->SetLayer(6);
        Grab* grab = o->AddComponent<Grab>();
        grab->hand = Object("Hand", at + Vector3(0, 0.3f, 0), &o->transform());
        return grab;
    }
    static bool Carried(const Cat& cat, const Grab& carrier) {
        return cat.transform().parent() == &carrier.hand->transform();
    }

    engine::AnimatorController catController;
};

TEST_F(RescueTest, ACarrierPicksUpTheCatItTouches) {
    Cat* cat = MakeCat(Vector3(1, 0, 0));
    Grab* carrier = MakeCarrier(Vector3(-1, 0, 0));
    Step();
    ASSERT_FALSE(carrier->grabbed);
    carrier->transform().SetPosition(Vector3(0.9f, 0, 0));
    Step();
    EXPECT_TRUE(carrier->grabbed);
    ASSERT_TRUE(Carried(*cat, *carrier));
    EXPECT_EQ(cat->transform().localPosition(), Vector3(0));
    EXPECT_TRUE(cat->Find<engine::Rigidbody>()->kinematic);
    EXPECT_EQ(cat->object().layer(), 12);
    EXPECT_EQ(cat->ondestroy.size(), 1u);

    // The cat goes where the hand goes.
    carrier->transform().SetPosition(Vector3(-2, 0, 3));
    Step();
    EXPECT_TRUE(engine::math::Equal(cat->transform().position(), Vector3(-2, 0.3f, 3)));
}

TEST_F(RescueTest, OnlyCatsAreGrabbedAndOnTheTutorialLevelTheGrabMovesThePointerOn) {
    struct Case {
        bool isCat, tutorial;
        bool grabbed;
        int tutcatsCount;  // counted on the tutorial level only
    };
    const Case cases[] = {{true, false, true, 0}, {true, true, true, 1}, {false, true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.isCat ? "cat" : "box") + (c.tutorial ? ", tutorial" : ""));
        FreshScene();
        Tutorial* pointer = nullptr;
        if (c.tutorial) {
            pointer = Object("Tutorial")->AddComponent<Tutorial>();
            level->tutorial = pointer;
        }
        engine::SceneObject* touched = nullptr;
        if (c.isCat) {
            touched = &MakeCat(Vector3(0))->object();
            MakeCat(Vector3(50, 0, 0));  // the tutorial's second cat
        } else {
            touched = Object("Box");
            touched->AddComponent<engine::Rigidbody>()->affectedByGravity = false;
            touched->AddComponent<engine::SphereCollider>()->radius = 0.05f;
        }
        Grab* carrier = MakeCarrier(Vector3(0.05f, 0, 0));
        Step();
        EXPECT_EQ(carrier->grabbed, c.grabbed);
        EXPECT_EQ(touched->transform().parent() == &carrier->hand->transform(), c.grabbed);
        EXPECT_EQ(level->tutcatsCount, c.tutcatsCount);
        if (pointer) {
            engine::Transform* next = c.isCat ? &level->cats[1]->transform() : nullptr;
            EXPECT_EQ(pointer->target.Get(), next) << "on to the second cat";
        }
    }
}

TEST_F(RescueTest, TheZoneHandsOutItsSlotsInOneSequenceForCatsAndHostages) {
    struct Case {
        int count;
        std::string arrivals;    // c: a cat, h: a hostage, in order of arrival
        std::vector<int> slots;  // the slot each gets; -1: the zone itself, for a zone out of slots
    };
    const Case cases[] = {
        {0, "chc", {1, 2, 3}},
        {-1, "hc", {0, 1}},
        {0, "hh", {1, 2}},
        {2, "cc", {3, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", " + c.arrivals);
        FreshScene();
        SafeZone* zone = MakeZone(Vector3(0), 4, c.count);
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            const Vector3 start(3, 0, 10.0f * static_cast<float>(i));
            engine::Transform* mover = nullptr;
            engine::Ref<Cat> cat;
            engine::Ref<HostageController> hostage;
            if (c.arrivals[i] == 'c') {
                cat = MakeCat(start);
                cat->Find<engine::Rigidbody>()->kinematic = true;
                mover = &cat->transform();
            } else {
                engine::SceneObject* o = Object("Hostage", start);
                auto* rb = o->AddComponent<engine::Rigidbody>();
                rb->affectedByGravity = false;
                rb->kinematic = true;
                o->AddComponent<engine::SphereCollider>()->radius = 0.05f;
                hostage = o->AddComponent<HostageController>();
                level->hostages.push_back(hostage.Get());
                hostage->Initialize(*level);
                mover = &o->transform();
            }
            Step();
            mover->SetPosition(Vector3(0.2f, 0, 0));  // into the zone
            Step();
            const engine::Transform* expected =
                c.slots[i] < 0 ? &zone->transform() : zone->slots[static_cast<size_t>(c.slots[i])].Get();
            if (cat) {
                EXPECT_TRUE(cat->Rescued()) << "arrival " << i;
                Step(600);  // the run ends on the slot
                EXPECT_FALSE(cat);
                EXPECT_TRUE(engine::math::Equal(mover->position(), expected->position())) << "arrival " << i;
            } else {
                ASSERT_TRUE(hostage);
                EXPECT_TRUE(hostage->saved);
                EXPECT_EQ(hostage->target.Get(), expected) << "arrival " << i;
                mover->SetPosition(Vector3(40, 0, 0));  // out of the way of the next arrival
            }
        }
        EXPECT_EQ(zone->count, c.count + static_cast<int>(c.arrivals.size()));
        EXPECT_EQ(level->moneyCount, 100 * static_cast<int>(c.arrivals.size()));
    }
}

TEST_F(RescueTest, AtSixtyFramesASecondEachFrameOfTheRunCoversASixtiethOfTheWayLeft) {
    Cat* cat = MakeCat(Vector3(0, 0.5f, 0));
    engine::Transform& body = cat->transform();  // the object outlives its Cat component
    const float frame = 1.0f / 60.0f;
    e.TickFrames(1, frame);
    const Vector3 slot(3, 0, 4);
    engine::Ref<Cat> running = cat;
    cat->StartSequence(cat->BeSaved(slot));
    EXPECT_TRUE(cat->animator->GetBool("Run"));
    EXPECT_NEAR(body.position().y, 0, 1e-6f) << "the run starts on the ground";
    EXPECT_NEAR(glm::distance(body.position(), slot), 5 * (1 - frame), 1e-4f);
    int frames = 0;
    float left = glm::distance(body.position(), slot);
    while (running && frames < 2000) {
        e.TickFrames(1, frame);
        ++frames;
        if (!running) break;
        const float now = glm::distance(body.position(), slot);
        EXPECT_NEAR(now / left, 1 - frame, 1e-3f) << "frame " << frames;
        left = now;
    }
    ASSERT_FALSE(running) << "the Cat component is gone at the end of the run";
    // From 5 units to within 0.1 takes ln(50) / ln(60/59) = 232.8, so 233 moves.
    EXPECT_EQ(frames, 233);
    EXPECT_EQ(body.position(), slot);
    EXPECT_FALSE(body.object().Find<engine::Animator>()->GetBool("Run"));
}

TEST_F(RescueTest, ABusyCarrierIgnoresOtherCatsUntilTheHeldCatsRunHasEnded) {
    SafeZone* zone = MakeZone(Vector3(0, 0, -6), 2);
    Cat* first = MakeCat(Vector3(0));
    Cat* second = MakeCat(Vector3(3, 0, 0));
    Grab* carrier = MakeCarrier(Vector3(0.05f, 0, 0));
    Step();
    ASSERT_TRUE(Carried(*first, *carrier));
    // Touching the second cat anew: apart first, so that a fresh contact begins.
    const auto touchSecond = [&] {
        carrier->transform().SetPosition(Vector3(8, 0, 0));
        Step();
        second->transform().SetPosition(Vector3(3, 0, 0));
        second->Find<engine::Rigidbody>()->SetVelocity(Vector3(0));
        carrier->transform().SetPosition(Vector3(3.05f, 0, 0));
        Step();
    };
    touchSecond();
    EXPECT_FALSE(Carried(*second, *carrier));
    EXPECT_FALSE(second->Find<engine::Rigidbody>()->kinematic);

    // Into the zone: the held cat runs to slot 1, and the carrier is busy while it runs.
    carrier->transform().SetPosition(Vector3(0, 0, -6));
    Step();
    EXPECT_TRUE(first->Rescued());
    touchSecond();
    EXPECT_TRUE(carrier->grabbed);
    EXPECT_FALSE(Carried(*second, *carrier));

    engine::Ref<Cat> running = first;
    const engine::SceneObject& firstObject = first->object();
    Step(300);
    ASSERT_FALSE(running);
    EXPECT_FALSE(carrier->grabbed);
    // A cat that was carried stays kinematic on layer 12, exactly at its slot.
    EXPECT_EQ(firstObject.transform().position(), zone->slots[1]->position());
    EXPECT_TRUE(firstObject.Find<engine::Rigidbody>()->kinematic);
    EXPECT_EQ(firstObject.layer(), 12);

    touchSecond();
    EXPECT_TRUE(Carried(*second, *carrier)) << "free again, it takes the next cat";
}

TEST_F(RescueTest, ACatIsCountedOnceHoweverOftenItCrossesTheZonesEdge) {
    MakeZone(Vector3(0), 3);
    Cat* cat = MakeCat(Vector3(3, 0, 0));
    cat->Find<engine::Rigidbody>()->kinematic = true;
    Step();
    cat->transform().SetPosition(Vector3(0.2f, 0, 0));
    Step();
    ASSERT_TRUE(cat->Rescued());
    // Pushed out and back in while it runs to its slot.
    cat->transform().SetPosition(Vector3(3, 0, 0));
    Step();
    cat->transform().SetPosition(Vector3(0.2f, 0, 0));
    Step();
    EXPECT_EQ(level->moneyCount, 100);
    EXPECT_EQ(scene().FindComponent<SafeZone>()->count, 1);
}

}  // namespace
