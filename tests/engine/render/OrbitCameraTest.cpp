// The tools' orbiting view: where its angles put the camera, what one frame's moves do to it, and which
// input moves it through each kind of bindings the tools use.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/OrbitCamera.h"

using namespace engine;
using namespace engine::render;

namespace {

// Compares component by component, so a failure names the axis that is off. The default tolerance
// leaves room for float rounding in the trigonometry behind the expected values.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

// Each case gives a unit offset from the target, which the test scales by the distance of 4. With
// yaw 90 and the target at (1, 2, 3), the camera belongs at (1 - 4, 2, 3) = (-3, 2, 3). The view's
// own position is checked first, then the transform that ApplyTo writes.
TEST(OrbitView, TheAnglesAreTheCameraOwnEulerAnglesLookingAtTheTarget) {
    struct Case {
        float yaw, pitch;
        Vector3 fromTarget;  // where the camera is, seen from the target, at distance 1
    };
    // At a pitch of 30 and a distance of 4 these put the camera 4 * 0.5 = 2 above the target and 4
    // * 0.866 = 3.46 behind it.
    const float c = std::cos(30 * math::kDeg2Rad), s = std::sin(30 * math::kDeg2Rad);
    const Case cases[] = {
        {0, 0, {0, 0, -1}},     // looking along +Z
        {180, 0, {0, 0, 1}},    // looking back along -Z
        {90, 0, {-1, 0, 0}},    // looking along +X
        {0, 30, {0, s, -c}},    // a positive pitch looks down from above
        {0, -30, {0, -s, -c}},  // a negative one looks up from below
        {180, 30, {0, s, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "yaw " << k.yaw << ", pitch " << k.pitch);
        OrbitView v;
        v.target = {1, 2, 3};
        v.distance = 4;
        v.yaw = k.yaw;
        v.pitch = k.pitch;
        ExpectNear(v.position(), v.target + k.fromTarget * 4.0f);
        // A new engine for each case, so no rotation or position from the case before can hide
        // something ApplyTo fails to set.
        Engine engine;
        Transform& t = engine.scene().CreateObject("Camera")->transform();
        v.ApplyTo(t);
        ExpectNear(t.position(), v.position());
        // The offset has length 1, so its negation is directly the unit direction from the camera
        // to the target.
        ExpectNear(t.forward(), -k.fromTarget);
        EXPECT_NEAR(t.right().y, 0, 1e-5f) << "no roll: the view's right stays level";
        EXPECT_GT(t.up().y, 0) << "and its up points up";
        // Rotations are compared rather than angles, since different Euler triples can describe
        // the same rotation.
        EXPECT_LT(math::Angle(t.rotation(), math::FromEuler({k.pitch, k.yaw, 0})), 1e-3f);
    }
}

// Each case applies a single Move to a default view: yaw 0, pitch 30, distance 10, target at the
// origin. The "nothing" case pins those defaults, on which the other expected values are built.
TEST(OrbitView, OneFrameOfMovesTurnsPansAndZoomsWithinTheLimits) {
    struct Case {
        const char* what;
        OrbitMoves moves;
        std::function<void(OrbitView&)> setUp;
        float yaw, pitch, distance;
        Vector3 target;
    };
    // Zoom is exponential: a wheel step divides the distance by exp(0.1), so 10 becomes about
    // 9.05, and a second of the zoom key multiplies it by e, giving about 27.18. Equal steps thus
    // change the distance by equal ratios.
    const float e = std::exp(1.0f), tenth = std::exp(0.1f);
    // Starts from default moves, so a case names only the inputs it is about and the rest stay
    // idle.
    const auto moves = [](std::function<void(OrbitMoves&)> set) {
        OrbitMoves m;
        set(m);
        return m;
    };
    const Case cases[] = {
        {"nothing", {}, {}, 0, 30, 10, {0, 0, 0}},
        {"half a second of the right key turns 45 degrees",
         moves([](OrbitMoves& m) {
             // Keys turn at 90 degrees a second, and the right key lowers the yaw: 0 - 90 * 0.5 =
             // -45, which carries the camera towards +X.
             m.keys = {1, 0};
             m.seconds = 0.5f;
         }),
         {},
         -45,
         30,
         10,
         {0, 0, 0}},
        {"the up key raises the view",
         moves([](OrbitMoves& m) {
             // 30 + 90 * 0.1 = 39.
             m.keys = {0, 1};
             m.seconds = 0.1f;
         }),
         {},
         0,
         39,
         10,
         {0, 0, 0}},
        {"a drag turns 0.3 degrees a pixel",
         moves([](OrbitMoves& m) {
             // A drag's y counts upwards, and dragging down raises the pitch: the yaw becomes 10 *
             // 0.3 = 3, the pitch 30 + 20 * 0.3 = 36.
             m.turnDrag = {10, -20};
         }),
         {},
         3,
         36,
         10,
         {0, 0, 0}},
        {"the pitch stops short of straight down",
         moves([](OrbitMoves& m) {
             // Unlimited, this would reach 30 + 1000 * 0.3 = 330; the pitch is held at 89, where
             // forward is not yet parallel to the world's up.
             m.turnDrag = {0, -1000};
         }),
         {},
         0,
         89,
         10,
         {0, 0, 0}},
        {"and of straight up",
         moves([](OrbitMoves& m) {
             m.turnDrag = {0, 1000};
         }),
         {},
         0,
         -89,
         10,
         {0, 0, 0}},
        {"a wheel step away brings it nearer",
         moves([](OrbitMoves& m) { m.wheel = 1; }),
         {},
         0,
         30,
         10 / tenth,
         {0, 0, 0}},
        {"a second of the far key",
         moves([](OrbitMoves& m) {
             m.zoomKeys = 1;
             m.seconds = 1;
         }),
         {},
         0,
         30,
         10 * e,
         {0, 0, 0}},
        {"not nearer than the limit",
         moves([](OrbitMoves& m) { m.wheel = 100; }),
         [](OrbitView& v) { v.minDistance = 2; },
         0,
         30,
         2,
         {0, 0, 0}},
        {"not farther than the limit",
         moves([](OrbitMoves& m) { m.wheel = -100; }),
         [](OrbitView& v) { v.maxDistance = 50; },
         0,
         30,
         50,
         {0, 0, 0}},
        // Seen straight along +Z: the view is 2 * 10 * tan(30 degrees) high at the target, over 100
        // pixels; dragging the whole height up moves the map up, so the target goes down by as much.
        {"a pan moves the point under the pointer with it",
         moves([](OrbitMoves& m) {
             // One pixel is 2 * 10 * tan(30 degrees) / 100 = 0.115 units on both axes, so the
             // target moves by -5.77 and -11.55. The pitch is set to 0 so that the view's up is
             // the world's Y and the target's z stays 0.
             m.panDrag = {50, 100};
         }),
         [](OrbitView& v) { v.pitch = 0; },
         0,
         0,
         10,
         {-10 * std::tan(30 * math::kDeg2Rad), -20 * std::tan(30 * math::kDeg2Rad), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrbitView v;
        // Most cases leave this empty, and calling an empty std::function would throw.
        if (c.setUp) c.setUp(v);
        // 60 is the vertical field of view in degrees and 100 the view's height in pixels; the pan
        // case depends on both.
        v.Move(c.moves, 60, 100);
        EXPECT_NEAR(v.yaw, c.yaw, 1e-4f);
        EXPECT_NEAR(v.pitch, c.pitch, 1e-4f);
        EXPECT_NEAR(v.distance, c.distance, 1e-3f);
        ExpectNear(v.target, c.target);
    }
}

namespace {

// Drives an OrbitCamera through the real input path: Frame feeds events, and the engine's tick
// lets the component act on them. Input and Screen are static state shared with other tests, so
// they are set before each test and put back after it.
class OrbitCameraInput : public ::testing::Test {
  protected:
    void SetUp() override {
        Input::Reset();
        Screen::SetSize(200, 100);
        SceneObject* o = engine.scene().CreateObject("Camera");
        o->AddComponent<Camera>();
        orbit = o->AddComponent<OrbitCamera>();
    }
    void TearDown() override {
        Input::Reset();
        Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    }
    // One frame: what `feed` gives the input, then the tick.
    void Frame(const std::function<void()>& feed) {
        // The order matters: the frame is opened, then fed, then ticked, so that the component
        // sees these events as this frame's input.
        Input::BeginFrame();
        if (feed) feed();
        engine.Tick(0.1f);
    }

    Engine engine;
    OrbitCamera* orbit = nullptr;
};

}  // namespace

TEST_F(OrbitCameraInput, EachToolsBindingsTurnAndPanWithTheirOwnKeysAndButtons) {
    const OrbitBindings viewer{};
    OrbitBindings mapView;
    mapView.turnButton = 0;
    // Bit n stands for button n, so this is 6: the right button (1) and the middle one (2).
    mapView.panButtons = 1u << 1 | 1u << 2;
    mapView.shiftPans = true;
    OrbitBindings studio;
    studio.letterKeys = false;
    studio.turnButton = 1;
    studio.panButtons = 1u << 2;
    studio.shiftPans = true;
    const auto key = [](InputKey k) { return [k] { Input::FeedKey(k, true); }; };
    // A drag with `button` from (100, 50) to (110, 40), with shift held when asked.
    const auto drag = [](int button, bool shift) {
        // One function per frame: the press, then the move, because movement arriving with the
        // press does not count as a drag. Shift is never released, so it is still held in the
        // second frame. The captures are by value, as the functions outlive this call.
        return std::vector<std::function<void()>>{[=] {
                                                      if (shift) Input::FeedKey(InputKey::LeftShift, true);
                                                      Input::FeedMouseButton(button, true, {100, 50});
                                                  },
                                                  [] {
                                                      Input::FeedMouseMove({110, 40});
                                                  }};
    };
    struct Case {
        const char* what;
        OrbitBindings bindings;
        std::vector<std::function<void()>> frames;
        bool turns, pans;
    };
    const Case cases[] = {
        {"the viewer: D turns", viewer, {key(InputKey::D)}, true, false},
        {"the studio: D is a tool's", studio, {key(InputKey::D)}, false, false},
        {"the studio: the right arrow turns", studio, {key(InputKey::RightArrow)}, true, false},
        {"the viewer: any drag of the primary pointer turns", viewer, drag(0, false), true, false},
        {"the viewer: a right drag does nothing", viewer, drag(1, false), false, false},
        {"the map view: a left drag turns", mapView, drag(0, false), true, false},
        {"the map view: a right drag pans", mapView, drag(1, false), false, true},
        {"the map view: a middle drag pans", mapView, drag(2, false), false, true},
        {"the map view: shift and a left drag pans", mapView, drag(0, true), false, true},
        {"the studio: a left drag is a tool's", studio, drag(0, false), false, false},
        {"the studio: a right drag turns", studio, drag(1, false), true, false},
        {"the studio: shift and a right drag pans", studio, drag(1, true), false, true},
        {"the studio: a middle drag pans", studio, drag(2, false), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so a key or button still held from the case before would
        // otherwise act in this one.
        Input::Reset();
        orbit->bindings = c.bindings;
        orbit->view = OrbitView{};
        Frame({});  // the pointer's last position is known before the press
        for (const auto& feed : c.frames)
            Frame(feed);
        // Exact comparison is meant: a view nobody turned still holds the default 0 and 30 set
        // above. Checking turns and pans separately also shows that a shifted drag pans without
        // turning.
        EXPECT_EQ(orbit->view.yaw != 0 || orbit->view.pitch != 30, c.turns)
            << "yaw " << orbit->view.yaw << ", pitch " << orbit->view.pitch;
        EXPECT_EQ(orbit->view.target != Vector3(0), c.pans);
        EXPECT_EQ(orbit->view.distance, 10) << "nothing zooms";
    }
}

TEST_F(OrbitCameraInput, ADragTurnsFromTheFrameAfterItsPressAndTheObjectFollowsTheView) {
    orbit->bindings.turnButton = 1;
    Frame([] { Input::FeedMouseMove({10, 10}); });
    // Counted as a drag, this jump of 50 pixels would turn the view by 15 degrees.
    Frame([] { Input::FeedMouseButton(1, true, {60, 10}); });  // the move to the press is no drag
    EXPECT_EQ(orbit->view.yaw, 0);
    // 10 pixels * 0.3 = 3 degrees.
    Frame([] { Input::FeedMouseMove({70, 10}); });
    EXPECT_NEAR(orbit->view.yaw, 3, 1e-5f);
    ExpectNear(orbit->transform().position(), orbit->view.position());
}

TEST_F(OrbitCameraInput, TheWheelZoomsUnlessSomethingElseTakesItAndRPutsTheViewBack) {
    Frame([] { Input::FeedMouseWheel({0, 1}); });
    EXPECT_NEAR(orbit->view.distance, 10 / std::exp(0.1f), 1e-4f);
    // The callback is asked with the pointer's position; below, the pointer moves to x = 10,
    // inside the region that claims the wheel.
    orbit->wheelTaken = [](const Vector2& p) { return p.x < 50; };
    const float before = orbit->view.distance;
    Frame([] {
        Input::FeedMouseMove({10, 10});
        Input::FeedMouseWheel({0, 1});
    });
    EXPECT_EQ(orbit->view.distance, before) << "the list under the pointer took the wheel";

    Frame([] { Input::FeedKey(InputKey::R, true); });
    EXPECT_EQ(orbit->view.distance, before) << "R does nothing without a reset";
    orbit->reset = [](OrbitView& v) { v.distance = 77; };
    // R is still down from the frame before, and the reset needs a new press, so it is released
    // and pressed again within one frame.
    Frame([] {
        Input::FeedKey(InputKey::R, false);
        Input::FeedKey(InputKey::R, true);
    });
    EXPECT_EQ(orbit->view.distance, 77);
}
