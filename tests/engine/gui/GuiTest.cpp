/*
 * Runs the GUI pass without a drawing layer and checks what it records and how its buttons answer
 * pointers. Each test gives the probe component a drawing function, feeds input and ticks the
 * engine, which makes the pass call that function; the recorded items or the clicks are then
 * compared. Input, screen size and the current GUI frame are reached through static calls, so the
 * fixture resets input and screen around each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiFrame.h"
#include "engine/gui/GuiPass.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "tests/engine/gui/GuiProbe.h"

using namespace engine;
using namespace engine::gui;

namespace {

// The GUI pass without a drawing backend: it records, and buttons react to injected pointers.
class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The height must match the 600 used in At, or injected pointers would miss their targets.
        Screen::SetSize(800, 600);
        Input::Reset();
        probe = engine.scene().CreateObject("Panel")->AddComponent<GuiProbe>();
    }
    void TearDown() override {
        Input::Reset();
        Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    }
    // One frame with the given input; GUI coordinates are turned into screen pixels (bottom left).
    void Frame(const std::function<void()>& feed = {}) {
        // The frame start comes before the feed because it clears what lasts a single frame, such
        // as a fresh press; the other way round the tick would not see it.
        Input::BeginFrame();
        if (feed) feed();
        engine.Tick(1.0f / 60);
    }
    // Flips y between the two origins: GUI row 0 is screen row 599, and GUI y = 100 becomes 499.
    static Vector2 At(float x, float y) { return {x, 600 - 1 - y}; }

    Engine engine;
    // Declared after the engine it refers to, so it is built later and destroyed earlier.
    GuiPass pass{engine};
    GuiProbe* probe = nullptr;
};

}  // namespace

TEST_F(GuiTest, TheMatrixScalesRectanglesAndTextFromTheTopLeftCorner) {
    probe->draw = [] {
        Label({12, 12, 120, 22}, "plain");
        const Matrix4x4 saved = GetMatrix();
        // Position and size are both multiplied by 3: {12, 34, 120, 22} is recorded as {36, 102,
        // 360, 66}, and the font size grows likewise.
        SetMatrix(saved * ScaleMatrix(3));
        Label({12, 34, 120, 22}, "scaled");
        Button({146, 12, 128, 64}, "\u25B6");
        SetMatrix(saved);
        Label({0, 0, 10, 10}, "restored");
        SetMatrix(ScaleMatrix(2));  // left as it is: the next frame starts from the identity again
    };
    Frame();
    const auto& items = GuiFrame::Current().items();
    // Fatal on a mismatch, because the lines below index the items in the order they were issued.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].rect, (Rect{12, 12, 120, 22}));
    EXPECT_FLOAT_EQ(items[0].fontSize, kFontSize);
    EXPECT_EQ(items[1].text, "scaled");
    EXPECT_EQ(items[1].rect, (Rect{36, 102, 360, 66}));
    EXPECT_FLOAT_EQ(items[1].fontSize, kFontSize * 3);
    EXPECT_EQ(items[2].kind, GuiItem::Kind::Button);
    EXPECT_EQ(items[2].rect, (Rect{438, 36, 384, 192}));
    EXPECT_EQ(items[3].rect, (Rect{0, 0, 10, 10}));
    Frame();
    EXPECT_EQ(GuiFrame::Current().items()[0].rect, (Rect{12, 12, 120, 22}));
}

TEST_F(GuiTest, AButtonIsClickedWhenAPointerGoesDownAndUpOnIt) {
    std::vector<std::string> clicks;
    probe->draw = [&] {
        SetMatrix(ScaleMatrix(2));
        if (Button({12, 12, 128, 64}, "left")) clicks.push_back("left");  // (24, 24) to (280, 152) on screen
        // On screen this one covers (292, 24) to (548, 152), so x = 300 and x = 350 fall on it.
        if (Button({146, 12, 128, 64}, "right")) clicks.push_back("right");
    };
    struct Case {
        const char* what;
        // One feed for each frame, so a press and its release can share a frame or lie in
        // different ones.
        std::vector<std::function<void()>> frames;
        std::vector<std::string> clicks;
    };
    const Case cases[] = {
        {"press, then release on it",
         {[] { Input::FeedMouseButton(0, true, At(100, 100)); },
          [] { Input::FeedMouseButton(0, false, At(101, 99)); }},
         {"left"}},
        {"a tap within one frame",
         {[] {
             Input::FeedTouch(1, PointerEvent::Type::Down, At(300, 40));
             Input::FeedTouch(1, PointerEvent::Type::Up, At(300, 40));
         }},
         {"right"}},
        {"released off the button",
         {[] { Input::FeedMouseButton(0, true, At(100, 100)); },
          [] { Input::FeedMouseButton(0, false, At(100, 300)); }},
         {}},
        {"pressed off it, released on it",
         {[] { Input::FeedMouseButton(0, true, At(100, 300)); },
          [] { Input::FeedMouseButton(0, false, At(100, 100)); }},
         {}},
        {"outside the unscaled rectangle but inside the scaled one",
         {[] { Input::FeedTouch(2, PointerEvent::Type::Down, At(200, 140)); },
          [] { Input::FeedTouch(2, PointerEvent::Type::Up, At(200, 140)); }},
         {"left"}},
        {"dragged from one button to the other",
         {[] { Input::FeedMouseButton(0, true, At(100, 100)); }, [] { Input::FeedMouseMove(At(350, 100)); },
          [] { Input::FeedMouseButton(0, false, At(350, 100)); }},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        // A case may leave a button or touch down; without the reset the next one would start with
        // it held.
        Input::Reset();
        for (const auto& feed : c.frames)
            Frame(feed);
        // A further frame without input gives a late or repeated click the chance to show up in
        // the list.
        Frame();
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(GuiTest, APressIsForgottenWhenTheButtonIsNotDrawn) {
    bool show = true, clicked = false;
    probe->draw = [&] {
        if (show && Button({0, 0, 100, 100}, "once")) clicked = true;
    };
    Frame([] { Input::FeedMouseButton(0, true, At(50, 50)); });
    // The button is missing for one frame while the pointer stays down on its place. That drops
    // the press, so the later release there is no click.
    show = false;
    Frame();
    show = true;
    Frame([] { Input::FeedMouseButton(0, false, At(50, 50)); });
    EXPECT_FALSE(clicked);
    // Shows that the button was drawn again in the release frame, so the missing click is not due
    // to its absence.
    EXPECT_TRUE(GuiFrame::Current().items().back().kind == GuiItem::Kind::Button);
}

TEST_F(GuiTest, OnGuiRunsInsideTheGuiFrameAfterTheRenderHooks) {
    std::vector<std::string> order;
    // Put at the front of the hooks, so it stands for scene drawing that comes before the GUI.
    engine.renderHooks.insert(engine.renderHooks.begin(), [&](Scene&) { order.push_back("draw"); });
    probe->draw = [&] { order.push_back(GuiFrame::Current().inFrame() ? "gui in frame" : "gui outside"); };
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"draw", "gui in frame"}));
    // The frame is closed again by the time the tick returns.
    EXPECT_FALSE(GuiFrame::Current().inFrame());
}
