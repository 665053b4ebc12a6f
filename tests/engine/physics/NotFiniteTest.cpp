// Values that are not finite numbers never get into the simulation: bodies and colliders keep their
// last finite values, and the log says so once per object.
#include <cmath>
#include <functional>
#include <limits>

#include "PhysicsTestScene.h"
#include "engine/core/Log.h"

namespace physics_test {
namespace {

using NotFiniteTest = PhysicsTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Sets its body's velocity and adds its force in every physics step, as the game's drives do.
class Drive : public engine::Component {
  public:
    Vector3 velocity{1, 0, 0};
    Vector3 force{0};
    Vector3 spin{0};
    void OnPhysicsUpdate() {
        auto* rb = Find<engine::Rigidbody>();
        rb->SetVelocity(velocity);
        rb->SetAngularVelocity(spin);
        if (force != Vector3(0)) rb->AddForce(force);
    }
};

TEST_F(NotFiniteTest, ABodyKeepsItsLastFiniteValuesAndItIsSaidOnce) {
    struct Case {
        const char* what;
        std::function<void(Drive&)> spoil;
    };
    const Case cases[] = {
        {"velocity not a number", [](Drive& d) { d.velocity = Vector3(kNaN, 0, 0); }},
        {"infinite velocity", [](Drive& d) { d.velocity = Vector3(1, -kInf, 0); }},
        {"infinite force", [](Drive& d) { d.force = Vector3(0, 0, kInf); }},
        {"spin not a number", [](Drive& d) { d.spin = Vector3(0, kNaN, 0); }},
        {"position moved to not a number", [](Drive& d) { d.transform().SetPosition(Vector3(kNaN)); }},
        {"position moved to infinity", [](Drive& d) { d.transform().SetPosition(Vector3(0, kInf, 0)); }},
        {"rotation not a number",
         [](Drive& d) { d.transform().SetRotation(engine::Quaternion(kNaN, 0, 0, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* ball = Ball(c.what, Vector3(0));
        auto* rb = Body(ball);
        auto* drive = ball->object().AddComponent<Drive>();
        Step(10);
        ASSERT_NEAR(Position(ball).x, 0.2f, 1e-4f);
        engine::LogCapture log;
        c.spoil(*drive);
        Step(5);
        c.spoil(*drive);  // again: no second warning
        Step(5);
        // It carried on at its last finite velocity of 1 m/s from its last finite place.
        EXPECT_NEAR(Position(ball).x, 0.4f, 1e-3f);
        EXPECT_TRUE(Finite(Position(ball)));
        EXPECT_TRUE(Finite(rb->velocity()));
        EXPECT_TRUE(Finite(rb->angularVelocity()));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
        EXPECT_NE(log.Lines()[0].text.find(std::string("'") + c.what + "' in scene"), std::string::npos)
            << log.Lines()[0].text;
        scene().DestroyImmediate(&ball->object());
    }
}

TEST_F(NotFiniteTest, AVelocityThatOverflowsInTheStepIsNotTakenUp) {
    world().SetGravity(Vector3(0, -std::numeric_limits<float>::max(), 0));
    auto* ball = Ball("Falling", Vector3(0, 100, 0));
    auto* rb = Body(ball, true);
    auto* other = Ball("Other", Vector3(5, 0, 0));
    Body(other, true);
    engine::LogCapture log;
    Step(200);
    EXPECT_TRUE(Finite(Position(ball)));
    EXPECT_TRUE(Finite(rb->velocity()));
    EXPECT_LT(Position(ball).y, -1e30f);  // it did fall, as far as a float goes
    EXPECT_EQ(log.Lines().size(), 2u);    // once for each body
}

TEST_F(NotFiniteTest, ACollidersPlacementThatIsNotFiniteIsNotTakenUp) {
    auto* wall = Box("Wall", Vector3(3, 0, 0));
    auto* query = Box("Marker", Vector3(-3, 0, 0));
    query->queryOnly = true;
    EXPECT_TRUE(Finds(wall, Vector3(3, 0, 0), 0.1f));
    EXPECT_TRUE(Finds(query, Vector3(-3, 0, 0), 0.1f));
    engine::LogCapture log;
    wall->transform().SetLocalScale(Vector3(kNaN));
    query->transform().SetPosition(Vector3(kInf, 0, 0));
    query->Refresh();
    Step();
    EXPECT_TRUE(Finds(wall, Vector3(3, 0, 0), 0.1f));  // where it last was
    EXPECT_TRUE(Finds(query, Vector3(-3, 0, 0), 0.1f));
    EXPECT_EQ(log.Lines().size(), 2u);
    // Finite again: taken up as usual.
    wall->transform().SetLocalScale(Vector3(1));
    wall->transform().SetPosition(Vector3(6, 0, 0));
    Step();
    EXPECT_TRUE(Finds(wall, Vector3(6, 0, 0), 0.1f));
    EXPECT_FALSE(Finds(wall, Vector3(3, 0, 0), 0.1f));
    // A collider that is not finite when it joins starts as a unit box at the origin.
    auto* late = Box("Late", Vector3(kNaN, 0, 0));
    Step();
    EXPECT_TRUE(Finds(late, Vector3(0), 0.1f));
    EXPECT_EQ(log.Lines().size(), 3u);
}

}  // namespace
}  // namespace physics_test
