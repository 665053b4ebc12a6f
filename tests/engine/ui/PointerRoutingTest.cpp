// Which widget takes a press, what it and the handlers on its object hear, and which presses count
// as claimed for code that reads the raw pointers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestScene.h"
#include "engine/ui/Button.h"
#include "engine/ui/HoldArea.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalOverlay.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiSystem.h"

using engine::PointerEvent;
using engine::Vector2;
using engine::ui::Button;
using engine::ui::UiSystem;
using engine::ui::Widget;

namespace {

// Writes down each pointer event its object hears, as "name event x". The test owns the list and
// must set the pointer before the first event, since Note does not check for null.
class Listener : public engine::Component, public engine::ui::PointerHandler {
  public:
    std::vector<std::string>* heard = nullptr;
    void OnPointerDown(const engine::ui::PointerData& d) override { Note("down", d); }
    void OnPointerUp(const engine::ui::PointerData& d) override { Note("up", d); }
    void OnPointerClick(const engine::ui::PointerData& d) override { Note("click", d); }

  private:
    void Note(const char* what, const engine::ui::PointerData& d) {
        // The cast drops the fraction of x, which keeps the expected strings short.
        heard->push_back(object().name() + " " + what + " " + std::to_string(int(d.position.x)));
    }
};

// Makes showing and hiding a modal overlay callable from a test.
class Blocker : public engine::ui::ModalOverlay {
  public:
    void Up() { ShowOverlay(); }
    void Down() { HideOverlay(); }
};

// Two overlapping 200 x 200 px boxes, B drawn after (over) A, and a box C on its own.
class PointerRoutingTest : public UiTestScene {
  protected:
    void SetUp() override {
        // The base goes first because Box adds its widgets to the scene that it sets up.
        UiTestScene::SetUp();
        // In pixels, A covers x 100 to 300, B 200 to 400 and C 600 to 800, all with y 100 to 300.
        // So x = 150 is A alone and x = 250 is where B lies over A.
        a = Box("A", {100, 100});
        b = Box("B", {200, 100});
        c = Box("C", {600, 100});
    }
    Widget* Box(const char* name, Vector2 topLeftPixels) {
        // The canvas scale is 0.5, so pixels are doubled to get canvas units, and 400 units make
        // 200 pixels.
        Widget* w = Add(name, {0, 0}, {0, 0}, topLeftPixels * 2.0f, {400, 400});
        w->raycastTarget = true;
        w->object().AddComponent<Listener>()->heard = &heard;
        return w;
    }
    // The number is the pointer's index, not the id given to Touch: the tests below ask for 0 to
    // learn about touch 1 and for 1 to learn about touch 2.
    bool Claimed(int pointer) { return UiSystem::PointerClaimed(e.scene(), pointer); }

    Widget *a = nullptr, *b = nullptr, *c = nullptr;
    std::vector<std::string> heard;
};

}  // namespace

TEST_F(PointerRoutingTest, ThePressGoesToTheTopmostTarget) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Vector2 at;
        const char* taker;  // null: nobody
    };
    auto* top = e.scene().CreateObject("Top")->AddComponent<engine::ui::Canvas>();
    Widget* cover = Add("Cover", {0, 0}, {0, 0}, {200, 200}, {200, 200}, &top->object());
    cover->raycastTarget = true;
    // The second canvas stays off until a case needs it, or it could take presses meant for A.
    top->object().SetActive(false);
    const Case cases[] = {
        {"A alone", {}, {150, 150}, "A"},
        {"where B lies over A", {}, {250, 150}, "B"},
        {"B not a target: A beneath", [&] { b->raycastTarget = false; }, {250, 150}, "A"},
        {"B switched off", [&] { b->object().SetActive(false); }, {250, 150}, "A"},
        {"B's component disabled", [&] { b->SetEnabled(false); }, {250, 150}, "A"},
        {"nothing there", {}, {500, 450}, nullptr},
        {"a canvas of a higher order over both",
         [&] {
             top->object().SetActive(true);
             top->sortingOrder = 1;
         },
         {150, 150},
         "Cover"},
        {"a canvas of a lower order under them",
         [&] {
             top->object().SetActive(true);
             top->sortingOrder = -1;
         },
         {150, 150},
         "A"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // An empty std::function throws when called, so cases with nothing to arrange are skipped.
        if (k.arrange) k.arrange();
        // The hit test runs with no frame after the change, so it must look at the current state
        // of the widgets.
        Widget* hit = UiSystem::For(e.scene()).HitTest(k.at);
        EXPECT_EQ(hit ? hit->object().name() : std::string("nobody"), k.taker ? k.taker : "nobody");
        // Puts back what a case may have changed, so the order of the cases doesn't matter. The
        // sorting order can stay, because each case that switches the canvas on sets its own.
        b->raycastTarget = true;
        b->object().SetActive(true);
        b->SetEnabled(true);
        top->object().SetActive(false);
    }
}

TEST_F(PointerRoutingTest, TheWidgetThatTookAPressHearsItsEndAndAClickOnlyOverItself) {
    Tap({150, 150});
    Frame([&] { Touch(2, PointerEvent::Type::Down, {150, 150}); });
    // The press stays with A: C hears nothing of the slide, and A gets the release at 650 but no
    // click, as it ends outside A.
    Frame([&] { Touch(2, PointerEvent::Type::Move, {650, 150}); });  // slides over onto C
    Frame([&] { Touch(2, PointerEvent::Type::Up, {650, 150}); });
    Frame([&] {  // down and up within one frame still clicks
        Touch(3, PointerEvent::Type::Down, {650, 150});
        // The release is one pixel further on, so the log shows that the up and the click carry
        // the release position.
        Touch(3, PointerEvent::Type::Up, {651, 150});
    });
    Frame([&] {
        Touch(4, PointerEvent::Type::Down, {650, 150});
        // A cancelled press ends with an "up" but no click, even though it is still over C.
        Touch(4, PointerEvent::Type::Cancel, {650, 150});
    });
    EXPECT_EQ(heard,
              (std::vector<std::string>{"A down 150", "A up 150", "A click 150", "A down 150", "A up 650",
                                        "C down 650", "C up 651", "C click 651", "C down 650", "C up 650"}));
}

TEST_F(PointerRoutingTest, PressesOnWidgetsAreClaimedUntilTheFrameAfterTheyEnd) {
    Frame([&] {
        Touch(1, PointerEvent::Type::Down, {150, 150});
        // This press hits no widget, so it stays free for code that reads the raw pointers.
        Touch(2, PointerEvent::Type::Down, {500, 450});  // on nothing
    });
    EXPECT_TRUE(Claimed(0));
    EXPECT_FALSE(Claimed(1));
    Frame([&] { Touch(1, PointerEvent::Type::Up, {150, 150}); });
    EXPECT_TRUE(Claimed(0)) << "still this frame, so a reader of the raw pointers sees it end as claimed";
    Frame();
    // The claim lasts through the frame of the release and is gone one frame later.
    EXPECT_FALSE(Claimed(0));

    Blocker overlay;
    overlay.Up();
    Frame([&] { Touch(1, PointerEvent::Type::Down, {150, 150}); });
    EXPECT_TRUE(Claimed(0));
    // The second pointer isn't touching anything here, yet it counts as claimed while the overlay
    // is up.
    EXPECT_TRUE(Claimed(1)) << "a modal overlay claims every pointer";
    overlay.Down();
    Frame([&] { Touch(1, PointerEvent::Type::Up, {150, 150}); });
    // The one entry comes from the first half of the test; a second would mean the press went
    // through the overlay to A.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "A down 150"), 1)
        << "the overlay's press reached no widget";
}

TEST_F(PointerRoutingTest, AButtonRunsItsCallsOnlyWhenInteractableAndAHiddenButtonIsForgotten) {
    auto* button = Add<Button>("Button", {0, 0}, {0, 0}, {200, 600}, {200, 100});  // 100,300 100x50 px
    // The listener sits on the button's own object, so it hears the same events as the button.
    button->object().AddComponent<Listener>()->heard = &heard;
    Frame([&] { Touch(1, PointerEvent::Type::Down, {120, 320}); });
    EXPECT_TRUE(button->pressed());
    Frame([&] { Touch(1, PointerEvent::Type::Up, {120, 320}); });
    EXPECT_FALSE(button->pressed());

    button->interactable = false;
    Frame([&] { Touch(1, PointerEvent::Type::Down, {120, 320}); });
    EXPECT_FALSE(button->pressed()) << "shown disabled, yet it still takes the press";
    // A disabled button still claims the press, so a tap on it doesn't fall through to the game
    // behind.
    EXPECT_TRUE(Claimed(0));
    Frame([&] { Touch(1, PointerEvent::Type::Up, {120, 320}); });

    button->interactable = true;
    Frame([&] { Touch(1, PointerEvent::Type::Down, {120, 320}); });
    // Switched off between the press and the release, with no frame in between to announce it.
    button->object().SetActive(false);
    Frame([&] { Touch(1, PointerEvent::Type::Up, {120, 320}); });
    button->object().SetActive(true);
    // Being switched on again must not bring the old press back.
    EXPECT_FALSE(button->pressed());
    // The second group of three comes from the button while not interactable: its listener hears
    // everything even though the button itself doesn't react. The last press has a "down" and
    // nothing after it.
    EXPECT_EQ(heard, (std::vector<std::string>{"Button down 120", "Button up 120", "Button click 120",
                                               "Button down 120", "Button up 120", "Button click 120",
                                               "Button down 120"}))
        << "a widget switched off mid-press hears nothing more";
}

TEST_F(PointerRoutingTest, ASliderFollowsTheDragWithinItsRange) {
    auto* slider = Add<engine::ui::Slider>("Slider", {0, 0}, {0, 0}, {200, 800}, {400, 60});  // x 100..300 px
    slider->minValue = 10;
    slider->maxValue = 20;
    int changes = 0, releases = 0;
    slider->OnValueChanged += [&] { ++changes; };
    slider->OnReleased += [&] { ++releases; };
    Frame([&] { Touch(1, PointerEvent::Type::Down, {150, 410}); });
    // 150 is 50 of 200 pixels along, a quarter of the way, so the value is 10 + 0.25 * 10 = 12.5.
    EXPECT_FLOAT_EQ(slider->value, 12.5f);
    EXPECT_TRUE(slider->dragging());
    Frame([&] { Touch(1, PointerEvent::Type::Move, {900, 410}); });
    EXPECT_FLOAT_EQ(slider->value, 20) << "held at the end of the range";
    Frame([&] { Touch(1, PointerEvent::Type::Up, {20, 410}); });
    // The release moves the value too: x = 20 is left of the slider and is held at the minimum.
    EXPECT_FLOAT_EQ(slider->value, 10);
    // The press, the move and the release each changed the value once, to 12.5, 20 and 10.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(releases, 1);

    slider->interactable = false;
    // If it were dragged, x = 250 would give 17.5.
    Frame([&] { Touch(1, PointerEvent::Type::Down, {250, 410}); });
    EXPECT_FLOAT_EQ(slider->value, 10) << "a display-only slider is not dragged";
    // Code may still set the value of a slider that can't be dragged, and the range applies to it
    // as well.
    slider->SetValue(99);
    EXPECT_FLOAT_EQ(slider->value, 20);
}

TEST_F(PointerRoutingTest, AHoldAreaKnowsHowLongItIsHeldInRealTime) {
    auto* area = Add<engine::ui::HoldArea>("Hold", {0, 0}, {0, 0}, {1400, 800}, {200, 200});  // 700,400 px
    Frame([&] { Touch(1, PointerEvent::Type::Down, {750, 450}); });
    // Stops game time, so a hold measured in scaled time would stay at zero.
    e.time().timeScale = 0;
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(area->held());
    // The frame of the press itself adds nothing: the ten frames after it make up the 0.2 s.
    EXPECT_NEAR(area->HeldSeconds(), 0.2f, 1e-4f) << "ten frames of 0.02 s, whatever the time scale";
    // The release is far outside the area, but it still ends the hold, because the widget that
    // took the press hears its end.
    Frame([&] { Touch(1, PointerEvent::Type::Up, {10, 10}); });
    EXPECT_FALSE(area->held());
    EXPECT_EQ(area->HeldSeconds(), 0);
}
