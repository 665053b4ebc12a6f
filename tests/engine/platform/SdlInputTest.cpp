/*
 * Feeds hand-built SDL events to SdlInput and reads the outcome back from the static Input state,
 * so the tests need no window or device. Positions start in window units from the top left and
 * must arrive as drawable pixels from the bottom left. Input outlives a test, so the fixture
 * resets it on both sides.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/platform/SdlInput.h"

using namespace engine;
using engine::platform::SdlInput;

namespace {

class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Input::Reset();
        Input::BeginFrame();
    }
    void TearDown() override { Input::Reset(); }
};

}  // namespace

TEST_F(SdlInputTest, EventsArriveFlippedToBottomLeftPixels) {
    // A 100 × 50 window whose drawable area has twice as many pixels each way.
    auto feed = [](SDL_Event e) { return SdlInput::Feed(e, 100, 50, 200, 100); };
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    EXPECT_TRUE(feed(e));
    EXPECT_TRUE(Input::KeyHeld(InputKey::W));
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 1);

    // SDL_Event is a union: without clearing it, the key event's bytes would be read as fields of
    // the mouse event.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 0;  // the top row
    feed(e);
    // Doubled to drawable pixels, x 10 gives 20; the top one of 100 rows is row 99 counted from
    // the bottom.
    EXPECT_EQ(Input::MousePosition(), Vector2(20, 99));
    EXPECT_TRUE(Input::MouseHeld(0));

    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = SDL_TOUCH_MOUSEID;  // a touch's emulated mouse: the finger events carry it
    e.motion.x = 90;
    feed(e);
    EXPECT_EQ(Input::MousePosition(), Vector2(20, 99));

    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 42;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    feed(e);
    ASSERT_EQ(Input::TouchCount(), 1);
    // Finger coordinates are fractions of the window: 0.5 × 200 = 100, and (1 - 0.25) × 100 = 75
    // from the bottom.
    EXPECT_EQ(Input::TouchAt(0).position, Vector2(100, 75));

    e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    e.caxis.value = -32767;  // pushed up
    feed(e);
    // SDL's stick axis grows downwards, so the sign flips.
    EXPECT_FLOAT_EQ(Input::GamepadAxisValue(GamepadAxis::LeftY), 1);

    EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_0), InputKey::Alpha0);
    EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_F12), InputKey::F12);
    EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_LEFT), InputKey::LeftArrow);
    EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_SLASH), InputKey::Slash);
    EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_RIGHTBRACKET), InputKey::RightBracket);
    EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_PAGEDOWN), InputKey::PageDown);
    EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_KP_0), InputKey::None);
}
