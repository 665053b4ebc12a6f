/*
 * Feeds raw key, gamepad, touch and mouse input into the static Input class and checks what its
 * queries report. Feeding takes effect at once, so a query in the same frame already sees it.
 * BeginFrame then starts the next frame: presses, releases, pointer events and ended touches are
 * dropped, while held keys and touches still down carry over. As that state is static and outlives
 * a test, the fixture resets it on both sides of each one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Input::Reset();
        Input::BeginFrame();
    }
    void TearDown() override { Input::Reset(); }
};

// Keeps only the types, in the order the events were fed, so a whole sequence can be compared at
// once.
std::vector<PointerEvent::Type> EventTypes() {
    std::vector<PointerEvent::Type> out;
    for (const PointerEvent& e : Input::pointerEvents())
        out.push_back(e.type);
    return out;
}

}  // namespace

TEST_F(InputTest, KeysAreHeldAcrossFramesAndPressedOrReleasedInOne) {
    Input::FeedKey(InputKey::Space, true);
    EXPECT_TRUE(Input::KeyHeld(InputKey::Space));
    EXPECT_TRUE(Input::KeyPressed(InputKey::Space));
    Input::FeedKey(InputKey::Space, true);  // key repeat: still one press
    // No release was fed, so the new frame ends the press but not the hold.
    Input::BeginFrame();
    EXPECT_TRUE(Input::KeyHeld(InputKey::Space));
    EXPECT_FALSE(Input::KeyPressed(InputKey::Space));
    Input::FeedKey(InputKey::Space, false);
    EXPECT_FALSE(Input::KeyHeld(InputKey::Space));
    EXPECT_TRUE(Input::KeyReleased(InputKey::Space));
    Input::BeginFrame();
    EXPECT_FALSE(Input::KeyReleased(InputKey::Space));
    EXPECT_FALSE(Input::KeyHeld(InputKey::None));
}

TEST_F(InputTest, AxesComeFromArrowsWasdAndTheController) {
    struct Case {
        const char* what;
        std::vector<InputKey> keys;
        float stickX, stickY;
        float horizontal, vertical;
    };
    // Keys override the stick per axis: in the last row LeftArrow sets horizontal to -1 while
    // vertical keeps the stick's 0.6. Outside the dead zone the stick's value passes unscaled, so
    // 0.5 stays 0.5.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, 0},
        {"right arrow", {InputKey::RightArrow}, 0, 0, 1, 0},
        {"A and W", {InputKey::A, InputKey::W}, 0, 0, -1, 1},
        {"opposite keys cancel", {InputKey::LeftArrow, InputKey::D}, 0, 0, 0, 0},
        {"down arrow and S count once", {InputKey::DownArrow, InputKey::S}, 0, 0, 0, -1},
        {"stick", {}, 0.5f, -0.75f, 0.5f, -0.75f},
        {"stick inside the dead zone", {}, 0.1f, -0.15f, 0, 0},
        {"keys win over the stick", {InputKey::LeftArrow}, 0.6f, 0.6f, -1, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // BeginFrame would not do here: keys held in one case would leak into the next.
        Input::Reset();
        for (InputKey k : c.keys)
            Input::FeedKey(k, true);
        Input::FeedGamepadAxis(GamepadAxis::LeftX, c.stickX);
        Input::FeedGamepadAxis(GamepadAxis::LeftY, c.stickY);
        EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(Input::Axis("Vertical"), c.vertical);
    }
    Input::Reset();
    // The D-pad is digital and gives the full -1, like a key.
    Input::FeedGamepadButton(GamepadButton::DPadLeft, true);
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), -1);
    EXPECT_FLOAT_EQ(Input::Axis("Jump"), 0);
}

TEST_F(InputTest, TouchesGetSmallIdsAndKeepTheirPhasesForOneFrame) {
    Input::FeedTouch(1001, PointerEvent::Type::Down, {10, 20});
    Input::FeedTouch(2002, PointerEvent::Type::Down, {300, 40});
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::TouchAt(0).id, 0);
    EXPECT_EQ(Input::TouchAt(1).id, 1);
    EXPECT_EQ(Input::TouchAt(0).phase, PointerPhase::Began);

    Input::BeginFrame();
    EXPECT_EQ(Input::TouchAt(0).phase, PointerPhase::Stationary);
    Input::FeedTouch(1001, PointerEvent::Type::Move, {15, 20});
    Input::FeedTouch(1001, PointerEvent::Type::Move, {18, 25});
    EXPECT_EQ(Input::TouchAt(0).phase, PointerPhase::Moved);
    // Measured from where the frame began, over both moves: (18, 25) - (10, 20) = (8, 5), not the
    // last move's (3, 5).
    EXPECT_EQ(Input::TouchAt(0).delta, Vector2(8, 5));
    Input::FeedTouch(1001, PointerEvent::Type::Up, {18, 25});
    EXPECT_EQ(Input::TouchAt(0).phase, PointerPhase::Ended);  // still seen in the frame it ended

    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    // Touch 2002 moves down to index 0 but keeps id 1, so a finger must be followed by its id, not
    // its index.
    EXPECT_EQ(Input::TouchAt(0).id, 1);
    Input::FeedTouch(3003, PointerEvent::Type::Down, {50, 50});  // takes the free id 0
    EXPECT_EQ(Input::TouchAt(1).id, 0);
    Input::FeedTouch(9999, PointerEvent::Type::Up, {0, 0});  // never went down: ignored
    EXPECT_EQ(Input::TouchCount(), 2);
    // Id 0 is also a real touch's id, so callers must check the index against TouchCount.
    EXPECT_EQ(Input::TouchAt(5).id, 0);  // out of range: an empty pointer
}

TEST_F(InputTest, ATapWithinOneFrameIsStillSeenAndTheMouseIsAPointer) {
    Input::FeedTouch(7, PointerEvent::Type::Down, {5, 5});
    Input::FeedTouch(7, PointerEvent::Type::Up, {6, 5});
    // The pointer shows just its latest phase, Ended; the event list is what preserves the Down
    // before it.
    EXPECT_EQ(EventTypes(), (std::vector{PointerEvent::Type::Down, PointerEvent::Type::Up}));
    ASSERT_EQ(Input::pointers().size(), 1u);
    EXPECT_EQ(Input::pointers()[0].phase, PointerPhase::Ended);

    Input::BeginFrame();
    EXPECT_TRUE(Input::pointers().empty());
    EXPECT_TRUE(Input::pointerEvents().empty());

    Input::FeedMouseButton(1, true, {40, 30});  // the right button is no pointer
    EXPECT_TRUE(Input::pointers().empty());
    EXPECT_TRUE(Input::MousePressed(1));
    Input::FeedMouseButton(0, true, {40, 30});
    Input::FeedMouseMove({44, 33});
    ASSERT_EQ(Input::pointers().size(), 1u);
    EXPECT_TRUE(Input::pointers()[0].isMouse());
    EXPECT_EQ(Input::pointers()[0].position, Vector2(44, 33));
    EXPECT_EQ(Input::MousePosition(), Vector2(44, 33));
    // The right button's press added no event, so the list starts with the left button's Down.
    EXPECT_EQ(EventTypes(), (std::vector{PointerEvent::Type::Down, PointerEvent::Type::Move}));
    Input::FeedMouseButton(0, false, {44, 33});
    EXPECT_TRUE(Input::MouseReleased(0));
    EXPECT_FALSE(Input::MouseHeld(0));
}
