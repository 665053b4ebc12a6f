#include "PhysicsTestScene.h"

namespace physics_test {
namespace {

using TriggerTest = PhysicsTest;

TEST_F(TriggerTest, EnterOnceStayEveryStepInsideExitOnce) {
    auto* zone = Box("Zone", Vector3(0), Vector3(2), true);
    auto* ball = Ball("Ball", Vector3(-5, 0, 0));
    Body(ball);
    Recorder* z = Record(zone);
    Recorder* b = Record(ball);

    Step();
    EXPECT_EQ(z->triggerEnter, 0);
    ball->transform().SetPosition(Vector3(0));  // moving the transform teleports the body
    Step();
    EXPECT_EQ(z->triggerEnter, 1);
    EXPECT_EQ(z->triggerStay, 1);  // the entering step counts as a step inside
    Step(3);
    EXPECT_EQ(z->triggerEnter, 1);
    EXPECT_EQ(z->triggerStay, 4);
    EXPECT_EQ(z->triggerExit, 0);
    ball->transform().SetPosition(Vector3(5, 0, 0));
    Step(2);
    EXPECT_EQ(z->triggerExit, 1);
    EXPECT_EQ(z->triggerStay, 4);
    // Both sides hear about it, each naming the other.
    EXPECT_EQ(b->log, (std::vector<std::string>{"enter:Zone", "stay:Zone", "stay:Zone", "stay:Zone",
                                                "stay:Zone", "exit:Zone"}));
    EXPECT_EQ(z->log.front(), "enter:Ball");
}

TEST_F(TriggerTest, BodyMovingThroughAVolumeEntersAndLeaves) {
    auto* zone = Box("Zone", Vector3(0), Vector3(1, 4, 4), true);
    auto* ball = Ball("Ball", Vector3(-3, 0, 0), 0.25f);
    Body(ball)->SetVelocity(Vector3(5, 0, 0));  // 0.1 m per step: inside for about 15 steps
    Recorder* z = Record(zone);
    Step(60);
    EXPECT_EQ(z->triggerEnter, 1);
    EXPECT_EQ(z->triggerExit, 1);
    EXPECT_GE(z->triggerStay, 12);
    EXPECT_LE(z->triggerStay, 16);
    EXPECT_GT(Position(ball).x, 2.5f);  // triggers do not stop anything
}

TEST_F(TriggerTest, StaysCountOncePerPhysicsStepNotPerFrame) {
    auto* zone = Box("Zone", Vector3(0), Vector3(2), true);
    Body(Ball("Ball", Vector3(0)));
    Recorder* z = Record(zone);
    e.Tick(0.06f);  // three physics steps in one frame
    EXPECT_EQ(z->triggerEnter, 1);
    EXPECT_EQ(z->triggerStay, 3);
}

TEST_F(TriggerTest, NothingHappensWhileTimeStands) {
    auto* zone = Box("Zone", Vector3(0), Vector3(2), true);
    Body(Ball("Ball", Vector3(0)));
    Recorder* z = Record(zone);
    e.time().timeScale = 0;
    Step(10);
    EXPECT_EQ(z->triggerEnter, 0);
    e.time().timeScale = 1;
    Step();
    EXPECT_EQ(z->triggerEnter, 1);
}

TEST_F(TriggerTest, TwoStaticCollidersNeverReport) {
    auto* zone = Box("Zone", Vector3(0), Vector3(2), true);
    Box("Wall", Vector3(0.5f, 0, 0));
    Recorder* z = Record(zone);
    Step(3);
    EXPECT_EQ(z->triggerEnter, 0);
}

TEST_F(TriggerTest, KinematicBodyInAStaticVolumeReports) {
    auto* zone = Box("Zone", Vector3(0), Vector3(2), true);
    auto* ball = Ball("Ball", Vector3(0.5f, 0, 0));
    Body(ball)->kinematic = true;
    Recorder* z = Record(zone);
    Step(2);
    EXPECT_EQ(z->triggerEnter, 1);
    EXPECT_EQ(z->triggerStay, 2);
}

TEST_F(TriggerTest, TriggerOnABodyMovesWithItAndIgnoresItsOwnBody) {
    // A carrier: a body whose child holds a trigger volume.
    auto* carrier = Ball("Carrier", Vector3(-4, 0, 0), 0.25f);
    Body(carrier)->SetVelocity(Vector3(10, 0, 0));
    auto* sensor =
        scene().CreateObject("Sensor", &carrier->transform())->AddComponent<engine::SphereCollider>();
    sensor->isTrigger = true;
    sensor->radius = 1.0f;
    auto* post = Box("Post", Vector3(0, 0, 3));  // within 1.25 m of the carrier's path
    Recorder* onCarrier = Record(carrier);
    Step(2);
    EXPECT_EQ(onCarrier->triggerEnter, 0);  // its own ball is inside the sensor, and does not count
    Step(40);
    // The body's object hears the sensor's events too.
    EXPECT_EQ(onCarrier->triggerEnter, 0);  // the post is 3 m off the path: never inside
    post->transform().SetPosition(Vector3(4, 0, 1.2f));
    carrier->transform().SetPosition(Vector3(3, 0, 0));
    Step();
    EXPECT_EQ(onCarrier->triggerEnter, 1);
    EXPECT_EQ(onCarrier->log.front(), "enter:Post");
}

}  // namespace
}  // namespace physics_test
