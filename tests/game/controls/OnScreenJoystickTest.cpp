/*
 * Feeds touches, mouse, keys and a gamepad to an on-screen stick and checks the tilt it reports
 * and where it is drawn. Input goes through Frame, which begins an input frame, feeds the events
 * and ticks the engine once, so the axes are read after the stick has seen them. Fed positions are
 * pixels with y up, while drawn centres count y from the top. Input and screen size are global
 * state, so the fixture sets both before it creates the stick and resets the input again at the
 * end.
 */
#include "game/controls/OnScreenJoystick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ModalOverlay.h"

using namespace firebrigade;

namespace {

using engine::Input;
using engine::InputKey;
using engine::PointerEvent;
using engine::Vector2;

// A stick of radius 100 on a 1000 × 600 screen; input is fed as the window would, one frame at a time.
class OnScreenJoystickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Keys or fingers left down by an earlier test would otherwise steer this stick.
        Input::Reset();
        engine::Screen::SetSize(1000, 600);
        e.MakeCurrent();
        stick = e.scene().CreateObject("Stick")->AddComponent<OnScreenJoystick>();
        stick->radius = 100;
        // One frame without input lets the stick start before a test touches it.
        Frame();
    }
    void TearDown() override {
        e.scene().Unload();
        Input::Reset();
    }
    // Runs one frame with the input fed by `feed` since the last one.
    template <class F>
    void Frame(F&& feed) {
        // The order matters: the new input frame begins first, the events are fed into it, and the
        // tick then lets the stick read them.
        Input::BeginFrame();
        feed();
        e.TickFrames(1, 1.0f / 60.0f);
    }
    void Frame() {
        Frame([] {});
    }
    // Press and move come in separate frames, so the stick first takes its centre from the press
    // and then measures the offset from it. Finger 7 stays down afterwards; the caller lifts it or
    // resets the stick.
    void Drag(Vector2 from, Vector2 to) {
        Frame([&] { Input::FeedTouch(7, PointerEvent::Type::Down, from); });
        Frame([&] { Input::FeedTouch(7, PointerEvent::Type::Move, to); });
    }
    Vector2 Axes() const { return {stick->Horizontal(), stick->Vertical()}; }

    engine::Engine e;
    // Owned by the scene, so it is valid only until TearDown unloads it.
    OnScreenJoystick* stick = nullptr;
};

TEST_F(OnScreenJoystickTest, ADragTiltsTheStickByItsLengthOverTheRadiusLimitedToTheCircle) {
    struct Case {
        Vector2 offset;  // pixels from the touch-down point, y up
        bool round;
        Vector2 axes;
    };
    // With the round limit the whole vector is shortened: (-400, 300) over 100 is (-4, 3) with
    // length 5, which becomes (-0.8, 0.6). Without it each axis is cut on its own: (-4, 0.3)
    // becomes (-1, 0.3). Tilts shorter than 1, such as (0.5, 0), pass unchanged.
    const Case cases[] = {
        {{50, 0}, true, {0.5f, 0}},         {{0, -30}, true, {0, -0.3f}},
        {{300, 0}, true, {1, 0}},           {{100, 100}, true, {std::sqrt(0.5f), std::sqrt(0.5f)}},
        {{-400, 300}, true, {-0.8f, 0.6f}}, {{100, 100}, false, {1, 1}},
        {{-400, 30}, false, {-1, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "offset " << c.offset.x << ", " << c.offset.y << " round " << c.round);
        stick->roundLimit = c.round;
        // A low starting point, because presses higher up are ignored. The drag by (-400, 300)
        // ends at height 450, where no press would count, and still tilts the stick: only the
        // press has to be low.
        const Vector2 start(500, 150);
        Drag(start, start + c.offset);
        EXPECT_TRUE(stick->dragging());
        EXPECT_NEAR(stick->Horizontal(), c.axes.x, 1e-5f);
        EXPECT_NEAR(stick->Vertical(), c.axes.y, 1e-5f);
        // The finger is lifted far from where it was dragged, so this also shows that the release
        // position leaves no tilt behind.
        Frame([] { Input::FeedTouch(7, PointerEvent::Type::Up, {0, 0}); });
        EXPECT_FALSE(stick->dragging());
        EXPECT_EQ(Axes(), Vector2(0, 0)) << "lifting the finger centres the stick";
    }
}

TEST_F(OnScreenJoystickTest, TheMouseDragsLikeAFingerAndTheKnobIsDrawnWhereTheStickPoints) {
    Frame([] { Input::FeedMouseButton(0, true, {200, 100}); });
    // A press 100 pixels above the bottom is 600 - 100 = 500 below the top.
    EXPECT_EQ(stick->BaseCentre(), Vector2(200, 500)) << "drawn from the top left, centred on the press";
    // 60 pixels up over a radius of 100 is a tilt of 0.6, and the knob moves from 500 to 500 - 60
    // = 440.
    Frame([] { Input::FeedMouseMove({200, 160}); });
    EXPECT_NEAR(stick->Vertical(), 0.6f, 1e-5f);
    EXPECT_NEAR(stick->KnobCentre().x, 200, 1e-3f);
    EXPECT_NEAR(stick->KnobCentre().y, 440, 1e-3f) << "an upward tilt draws the knob higher";
    Frame([] { Input::FeedMouseButton(0, false, {200, 160}); });
    EXPECT_EQ(Axes(), Vector2(0, 0));
    // At rest: 0.22 of the height would leave a fully tilted knob 8 pixels short of the bottom edge.
    EXPECT_EQ(stick->BaseCentre(), Vector2(0.18f * 1000, 600 - 140)) << "back at rest";
}

TEST_F(OnScreenJoystickTest, TheIdleStickStaysWholeOnScreenAtFullTiltInEveryDirection) {
    struct Case {
        int width, height;
        float radius;
    };
    const Case cases[] = {{960, 540, 90}, {540, 960, 90}, {1000, 600, 100}, {1920, 1080, 90}, {200, 150, 90}};
    for (const Case& c : cases) {
        engine::Screen::SetSize(c.width, c.height);
        stick->radius = c.radius;
        for (int i = 0; i < 8; ++i) {
            const float a = float(i) * 3.14159265f / 4;
            // Cosine and sine give a full tilt of length 1 in steps of 45°. Setting the axes
            // directly involves no press, so the base stays at its resting place.
            stick->SetAxes(std::cos(a), std::sin(a));
            const Vector2 knob = stick->KnobCentre();
            const float r = c.radius * OnScreenJoystick::kKnobShare;
            // The base needs 1.4 radii of room on each side, 2.8 in all. For a radius of 90 that
            // is 252 pixels, more than a 200 x 150 screen has in either direction; there the base
            // is simply centred and the knob may stick out.
            const bool fits = c.width > 2.8f * c.radius && c.height > 2.8f * c.radius;
            if (!fits) {
                EXPECT_EQ(stick->BaseCentre(), Vector2(c.width / 2.0f, c.height / 2.0f))
                    << c.width << "x" << c.height;
                continue;
            }
            // The small tolerance allows a knob whose rim lies exactly on the edge, whatever the
            // rounding.
            EXPECT_GE(knob.x - r, -1e-3f) << c.width << "x" << c.height << " direction " << i;
            EXPECT_LE(knob.x + r, c.width + 1e-3f) << c.width << "x" << c.height << " direction " << i;
            EXPECT_GE(knob.y - r, -1e-3f) << c.width << "x" << c.height << " direction " << i;
            EXPECT_LE(knob.y + r, c.height + 1e-3f) << c.width << "x" << c.height << " direction " << i;
        }
    }
    stick->Reset();
}

TEST_F(OnScreenJoystickTest, APressOnTheUpperPartOfTheScreenIsNotTheStick) {
    Frame([] { Input::FeedTouch(1, PointerEvent::Type::Down, {500, 450}); });
    // A move of 100 pixels would be a full tilt if the press at height 450 of 600 had been taken.
    Frame([] { Input::FeedTouch(1, PointerEvent::Type::Move, {600, 450}); });
    EXPECT_FALSE(stick->dragging());
    EXPECT_EQ(Axes(), Vector2(0, 0));
}

TEST_F(OnScreenJoystickTest, APressThatAScreenWidgetTakesNeverStartsADrag) {
    // Gives the test a way to raise an overlay by itself, without a real dialog.
    struct Overlay : engine::ui::ModalOverlay {
        void Up() { ShowOverlay(); }
    };
    auto* canvas = e.scene().CreateObject("Canvas")->AddComponent<engine::ui::Canvas>();
    auto* button = e.scene().CreateObject("Button", &canvas->transform())->AddComponent<engine::ui::Button>();
    button->anchorMin = button->anchorMax = button->pivot = {0, 1};  // bottom-left corner, 200 x 200 px
    // Sizes are in canvas units, so dividing by the scale factor yields 200 pixels on screen at
    // any canvas scale.
    button->size = Vector2(200, 200) / canvas->ScaleFactor();
    Frame([] { Input::FeedTouch(1, PointerEvent::Type::Down, {100, 100}); });
    // Had the stick taken this press as well, the move of 80 pixels would show as a tilt of 0.8.
    Frame([] { Input::FeedTouch(1, PointerEvent::Type::Move, {180, 100}); });
    EXPECT_TRUE(button->pressed());
    EXPECT_FALSE(stick->dragging());
    EXPECT_EQ(Axes(), Vector2(0, 0));
    Frame([] { Input::FeedTouch(1, PointerEvent::Type::Up, {180, 100}); });

    Frame([] { Input::FeedTouch(2, PointerEvent::Type::Down, {500, 100}); });  // beside the button: the stick
    EXPECT_TRUE(stick->dragging());
    Frame([] { Input::FeedTouch(2, PointerEvent::Type::Up, {500, 100}); });

    Overlay overlay;
    overlay.Up();
    // Finger 2 started a drag at this very spot a moment ago, so only the overlay can be what
    // keeps finger 3 from doing the same.
    Frame([] { Input::FeedTouch(3, PointerEvent::Type::Down, {500, 100}); });
    Frame([] { Input::FeedTouch(3, PointerEvent::Type::Move, {580, 100}); });
    EXPECT_FALSE(stick->dragging()) << "nothing under a full-screen overlay reacts";
}

TEST_F(OnScreenJoystickTest, KeysSteerWhileNoFingerDoesAndLetGoToTheCentre) {
    Frame([] { Input::FeedKey(InputKey::D, true); });
    EXPECT_EQ(Axes(), Vector2(1, 0));
    // D is still held from the frame before, so the two keys add up to (1, 1), which is shortened
    // to length 1.
    Frame([] { Input::FeedKey(InputKey::UpArrow, true); });
    EXPECT_NEAR(stick->Horizontal(), std::sqrt(0.5f), 1e-5f) << "a diagonal stays on the circle";
    EXPECT_NEAR(stick->Vertical(), std::sqrt(0.5f), 1e-5f);
    Frame([] {
        Input::FeedKey(InputKey::D, false);
        Input::FeedKey(InputKey::UpArrow, false);
    });
    EXPECT_EQ(Axes(), Vector2(0, 0));

    // S stays down to the end of the test. Alone it would pull the stick down, so a vertical axis
    // of exactly 0 shows that finger and keys are not mixed.
    Frame([] { Input::FeedKey(InputKey::S, true); });
    Frame([] { Input::FeedTouch(2, PointerEvent::Type::Down, {500, 100}); });
    Frame([] { Input::FeedTouch(2, PointerEvent::Type::Move, {550, 100}); });
    EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-5f) << "a finger wins over a held key";
    EXPECT_EQ(stick->Vertical(), 0);
}

TEST_F(OnScreenJoystickTest, TheControllerStickSteersPastItsDeadZone) {
    Frame([] {
        Input::FeedGamepadConnected(true);
        Input::FeedGamepadAxis(engine::GamepadAxis::LeftX, -0.7f);
    });
    // The wide tolerance leaves room for the dead zone to change the value slightly. The 0.1 fed
    // next lies inside the zone and must give exactly 0.
    EXPECT_NEAR(stick->Horizontal(), -0.7f, 0.05f);
    Frame([] { Input::FeedGamepadAxis(engine::GamepadAxis::LeftX, 0.1f); });
    EXPECT_EQ(Axes(), Vector2(0, 0));
}

TEST_F(OnScreenJoystickTest, AxesSetByOthersStayUntilResetWhichCentresAndEndsADrag) {
    stick->SetAxes(0.3f, -0.4f);
    Frame();
    Frame();
    EXPECT_EQ(Axes(), Vector2(0.3f, -0.4f)) << "no input of its own does not centre it";
    stick->Reset();
    EXPECT_EQ(Axes(), Vector2(0, 0));

    Drag({500, 100}, {560, 100});
    ASSERT_TRUE(stick->dragging());
    stick->Reset();
    EXPECT_FALSE(stick->dragging());
    EXPECT_EQ(Axes(), Vector2(0, 0));
    // No release was fed for finger 7, so it still counts as down. Had the drag survived the
    // reset, this move would tilt the stick by 80 / 100 = 0.8.
    Frame([] { Input::FeedTouch(7, PointerEvent::Type::Move, {580, 100}); });
    EXPECT_EQ(Axes(), Vector2(0, 0)) << "the finger that was held must go down again";
}

}  // namespace
