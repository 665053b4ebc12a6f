/*
 * Checks how a body's settings turn into motion: gravity, velocity, constraint masks, kinematic
 * mode, forces and the moment a new body joins in. Each test sets up one moving body, runs a known
 * number of 0.02 s steps and compares the transform or velocity with a value worked out by hand.
 * Where a setting has to hold against constant pushing, a Drive on the same object writes the
 * velocities again in every physics step.
 */
#include "PhysicsTestScene.h"

#include "engine/core/Time.h"

namespace physics_test {
namespace {

using RigidbodyTest = PhysicsTest;
using namespace engine::RigidbodyConstraints;

// Sets its body's velocity in every physics step, as the game's drives do.
class Drive : public engine::Component {
  public:
    Vector3 velocity{0};
    Vector3 spin{0};
    // Needs a Rigidbody that Find can reach. Both velocities are written each time, so a field
    // left at zero actively stops that motion.
    void OnPhysicsUpdate() {
        auto* rb = Find<engine::Rigidbody>();
        rb->SetVelocity(velocity);
        rb->SetAngularVelocity(spin);
    }
};

TEST_F(RigidbodyTest, GravityPullsAndTheTransformFollows) {
    auto* ball = Ball("Ball", Vector3(0, 10, 0));
    auto* rb = Body(ball, true);
    Step(50);  // one second
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.05f);
    // The tolerance covers stepwise integration: with velocity updated before position, 50 steps
    // fall 9.81 * 0.0004 * 1275 = 5.00 m, against 4.905 m from the formula.
    EXPECT_NEAR(Position(ball).y, 10 - 0.5f * 9.81f, 0.15f);
}

TEST_F(RigidbodyTest, WithoutGravityAVelocityCarriesOn) {
    auto* ball = Ball("Ball", Vector3(0));
    auto* rb = Body(ball);
    rb->SetVelocity(Vector3(1, 2, 3));
    Step(50);
    EXPECT_NEAR(glm::length(Position(ball) - Vector3(1, 2, 3)), 0, 1e-3f);
    EXPECT_NEAR(glm::length(rb->velocity() - Vector3(1, 2, 3)), 0, 1e-4f);
}

TEST_F(RigidbodyTest, Mask126FreezesEverything) {
    auto* ball = Ball("Ball", Vector3(0, 5, 0));
    auto* rb = Body(ball, true);
    rb->constraints = FreezeAll;
    auto* d = ball->object().AddComponent<Drive>();
    d->velocity = Vector3(3, 3, 3);
    d->spin = Vector3(2, 2, 2);
    const engine::Quaternion start = ball->transform().rotation();
    Step(25);
    // Compared exactly, since a locked body must not drift at all even though the drive pushes it
    // in every step.
    EXPECT_EQ(Position(ball), Vector3(0, 5, 0));
    EXPECT_EQ(ball->transform().rotation(), start);
    EXPECT_EQ(rb->velocity(), Vector3(0));  // locked axes read as zero after a step
}

TEST_F(RigidbodyTest, Mask112LocksRotationOnly) {
    auto* ball = Ball("Ball", Vector3(0));
    auto* rb = Body(ball);
    rb->constraints = FreezeRotation;
    auto* d = ball->object().AddComponent<Drive>();
    d->velocity = Vector3(1, 0, -1);
    d->spin = Vector3(2, 2, 2);
    Step(50);
    EXPECT_NEAR(glm::length(Position(ball) - Vector3(1, 0, -1)), 0, 1e-3f);
    EXPECT_NEAR(engine::math::Angle(ball->transform().rotation(), engine::math::Identity()), 0, 1e-3f);
    EXPECT_EQ(rb->angularVelocity(), Vector3(0));
}

TEST_F(RigidbodyTest, Mask80LeavesTurningAboutTheVerticalFree) {
    auto* ball = Ball("Ball", Vector3(0));
    auto* rb = Body(ball);
    rb->constraints = FreezeRotationX | FreezeRotationZ;
    // 80 is 64 + 16, the two rotation bits; a later test assigns the plain number.
    ASSERT_EQ(rb->constraints, 80);
    auto* d = ball->object().AddComponent<Drive>();
    d->velocity = Vector3(0, 1, 0);
    d->spin = Vector3(2, 2, 2);
    Step(25);
    const Vector3 euler = ball->transform().euler();
    EXPECT_NEAR(euler.x, 0, 1e-2f);
    EXPECT_NEAR(euler.z, 0, 1e-2f);
    // That is one radian, about 57.3 degrees, while the equal spins about x and z have no effect.
    EXPECT_NEAR(euler.y, 2 * 0.5f * engine::math::kRad2Deg, 0.5f);  // 2 rad/s for half a second
    EXPECT_NEAR(Position(ball).y, 0.5f, 1e-3f);                     // position free
    EXPECT_NEAR(rb->angularVelocity().y, 2, 1e-2f);                 // less the angular drag of one step
}

TEST_F(RigidbodyTest, PositionLockHoldsAgainstGravityAndPushes) {
    Box("Floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* crate = Box("Crate", Vector3(0, 3, 0));
    auto* rb = Body(crate, true);
    rb->constraints = FreezePositionY;
    // Unlocked, the downward speed alone would bring the crate, whose underside is at 2.5, to the
    // floor at 0 within the second. The sideways speed shows that the other axes stay free.
    rb->SetVelocity(Vector3(1, -5, 0));
    Step(50);
    EXPECT_NEAR(Position(crate).y, 3, 1e-5f);
    EXPECT_NEAR(Position(crate).x, 1, 1e-3f);
}

TEST_F(RigidbodyTest, SwitchingTheMaskEveryStepTakesEffectInThatStep) {
    auto* ball = Ball("Ball", Vector3(0));
    auto* rb = Body(ball);
    rb->SetVelocity(Vector3(1, 0, 0));
    Step(10);
    EXPECT_NEAR(Position(ball).x, 0.2f, 1e-4f);
    rb->constraints = FreezeAll;  // a settled fireman
    Step(10);
    EXPECT_NEAR(Position(ball).x, 0.2f, 1e-4f);
    rb->constraints = 80;
    // The velocity has to be given again, because the steps under FreezeAll reset it to zero. Ten
    // steps at 1 m/s then add another 0.2.
    rb->SetVelocity(Vector3(1, 0, 0));
    Step(10);
    EXPECT_NEAR(Position(ball).x, 0.4f, 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodyIgnoresGravityAndFollowsItsTransform) {
    auto* box = Box("Lift", Vector3(0, 1, 0));
    auto* rb = Body(box, true);
    rb->kinematic = true;
    rb->SetVelocity(Vector3(5, 0, 0));  // ignored
    Step(10);
    EXPECT_EQ(Position(box), Vector3(0, 1, 0));
    box->transform().SetPosition(Vector3(0, 2, 0));
    Step();
    EXPECT_EQ(Position(box), Vector3(0, 2, 0));
    // A move of 1 m within one step of 0.02 s gives 50 m/s.
    EXPECT_NEAR(rb->velocity().y, 1 / kStep, 1e-2f);  // derived from the move
    EXPECT_TRUE(Finds(box, Vector3(0, 2, 0), 0.1f));
    // The moved box spans y from 1.5 to 2.5 and this query reaches only 1.1, so a hit would mean
    // the collider stayed behind.
    EXPECT_FALSE(Finds(box, Vector3(0, 1, 0), 0.1f));
}

TEST_F(RigidbodyTest, BecomingKinematicStopsTheFallAndBackAgainResumesIt) {
    auto* ball = Ball("Cat", Vector3(0, 10, 0));
    auto* rb = Body(ball, true);
    Step(10);
    rb->kinematic = true;
    const float y = Position(ball).y;
    Step(10);
    EXPECT_EQ(Position(ball).y, y);
    rb->kinematic = false;
    // Starting from rest makes the distance predictable: about 0.2 m in ten steps, twice what the
    // check below asks for.
    rb->SetVelocity(Vector3(0));
    Step(10);
    EXPECT_LT(Position(ball).y, y - 0.1f);
}

TEST_F(RigidbodyTest, ParentingAKinematicBodyCarriesIt) {
    // A grabbed cat: parented to a hand and made kinematic, it moves with the hand.
    engine::SceneObject* hand = Object("Hand", Vector3(5, 1, 0));
    auto* cat = Ball("Cat", Vector3(0, 0, 0), 0.2f);
    auto* rb = Body(cat, true);
    // Lets the cat pick up falling speed first, so that the kinematic switch has some motion to
    // cancel.
    Step(5);
    rb->kinematic = true;
    cat->transform().SetParent(&hand->transform());
    // Puts the cat exactly on the hand, whatever local offset it had after parenting.
    cat->transform().SetLocalPosition(Vector3(0));
    Step();
    EXPECT_EQ(Position(cat), Vector3(5, 1, 0));
    hand->transform().SetPosition(Vector3(6, 1, 0));
    Step();
    EXPECT_EQ(Position(cat), Vector3(6, 1, 0));
    EXPECT_TRUE(Finds(cat, Vector3(6, 1, 0), 0.05f));
}

TEST_F(RigidbodyTest, DrivenBodiesNeverFallAsleep) {
    auto* ball = Ball("Fireman", Vector3(0));
    Body(ball);
    // Six seconds, against Bullet's default of two before a resting body may sleep.
    Step(300);  // at rest long enough for Bullet to put a body to sleep, which would ignore the drive
    auto* d = ball->object().AddComponent<Drive>();
    d->velocity = Vector3(1, 0, 0);
    Step(50);
    EXPECT_NEAR(Position(ball).x, 1.0f, 1e-3f);
}

TEST_F(RigidbodyTest, ForcesAndImpulsesActInTheNextStep) {
    auto* ball = Ball("Ball", Vector3(0));
    auto* rb = Body(ball);
    rb->mass = 2;
    // An impulse changes velocity by impulse over mass: 4 / 2 = 2.
    rb->AddImpulse(Vector3(4, 0, 0));
    Step();
    EXPECT_NEAR(rb->velocity().x, 2, 1e-4f);
    rb->AddForce(Vector3(0, 100, 0));  // 50 m/s² for one step
    Step();
    EXPECT_NEAR(rb->velocity().y, 1, 1e-4f);
    // A force lasts for one step only; if it were kept, this step would raise the velocity to 2.
    Step();
    EXPECT_NEAR(rb->velocity().y, 1, 1e-4f);
}

TEST_F(RigidbodyTest, BodyAddedThisFrameTakesPartInTheNextStep) {
    // Gets the world running first, so the ball really is a latecomer.
    Step();
    auto* ball = Ball("Late", Vector3(0, 5, 0));
    Body(ball, true)->SetVelocity(Vector3(1, 0, 0));
    Step();
    EXPECT_NEAR(Position(ball).x, kStep, 1e-5f);
    EXPECT_LT(Position(ball).y, 5);
}

}  // namespace
}  // namespace physics_test
