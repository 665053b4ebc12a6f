// Where widgets land on screen: the canvas's scale for a screen, anchors, pivots, sizes and local
// scales, and moving a widget to a screen point.

#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "engine/ui/LandscapePlacement.h"
#include "engine/ui/UiSystem.h"

using engine::Vector2;
using engine::gui::Rect;
using engine::ui::Widget;

namespace {

class LayoutTest : public UiTestScene {};

// Compares in screen pixels, with a thousandth of a pixel allowed for rounding in the scale.
void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

}  // namespace

// The scale is (w / 1080)^(1 - match) × (h / 1920)^match. For 960 x 540 at 0.5 that is the square
// root of 0.8889 × 0.28125 = 0.25, so 0.5; match 0 uses the width alone and match 1 the height
// alone.
TEST_F(LayoutTest, TheCanvasScaleBlendsWidthAndHeightInPowersOfTwo) {
    struct Case {
        int w, h;
        float match, scale;
    };
    const Case cases[] = {
        {1080, 1920, 0.5f, 1.0f},  // the reference itself
        {540, 960, 0.5f, 0.5f},    // a phone upright, half size
        {960, 540, 0.5f, 0.5f},    // landscape: sqrt(960/1080 * 540/1920)
        {960, 540, 0.0f, 960.0f / 1080.0f},
        {960, 540, 1.0f, 540.0f / 1920.0f},
        {2160, 3840, 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
        engine::Screen::SetSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-5f);
        // The root covers the whole screen in pixels, whatever the scale.
        ExpectRect(canvas->RootPlacement().rect, {0, 0, float(c.w), float(c.h)});
    }
}

TEST_F(LayoutTest, AnchorsPivotsAndSizesPlaceWidgetsAgainstTheScreen) {
    // 960 x 540 with scale 0.5: one canvas unit is half a pixel.
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect rect;
    };
    // Screen y runs downwards and anchor (0, 0) is the top left. For the bottom-right row x = 960
    // - 40 × 0.5 - 200 × 0.5 = 840 and y = 540 - 10 - 50 = 480. Where the anchors are apart, size
    // is added to the span between them: 960 - 80 × 0.5 = 920 wide, centred by the pivot and so
    // starting at 20.
    const Case cases[] = {
        {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {40, 20}, {200, 100}, {20, 10, 100, 50}},
        {"bottom-right corner", {1, 1}, {1, 1}, {1, 1}, {-40, -20}, {200, 100}, {840, 480, 100, 50}},
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {430, 245, 100, 50}},
        {"top edge, pivot at its top",
         {0.5f, 0},
         {0.5f, 0},
         {0.5f, 0},
         {0, 30},
         {300, 80},
         {405, 15, 150, 40}},
        {"stretched across, 40 units in", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-80, 120}, {20, 0, 920, 60}},
        {"stretched all over", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 960, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Widget* w = Add(c.what, {}, c.pivot, c.position, c.size);
        w->anchorMin = c.anchorMin;
        w->anchorMax = c.anchorMax;
        ExpectRect(w->ScreenRect(), c.rect);
    }
}

TEST_F(LayoutTest, ChildrenArePlacedInTheirParentAndLocalScaleScalesAboutThePivot) {
    Widget* panel = Add("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});  // 380,220 200x100 px
    engine::SceneObject* group =
        e.scene().CreateObject("Group", &panel->transform());  // no widget: passes on
    // Its right top corner sits on the panel's at (580, 220), found through the group in between,
    // so 20 pixels of size put its left edge at 560.
    Widget* corner = Add("Corner", {1, 0}, {1, 0}, {0, 0}, {40, 40}, group);
    ExpectRect(corner->ScreenRect(), {560, 220, 20, 20});

    // The pivot is the panel's centre (480, 270), so doubling moves all four edges outwards: the
    // left one from 380 to 280, the top one from 220 to 170.
    panel->transform().SetLocalScale({2, 2, 1});
    ExpectRect(panel->ScreenRect(), {280, 170, 400, 200});
    ExpectRect(corner->ScreenRect(), {640, 170, 40, 40});  // the child grows with its parent's scale

    engine::Screen::SetSize(540, 960);  // upright: scale 0.5 again, the panel stays centred
    ExpectRect(panel->ScreenRect(), {70, 380, 400, 200});
}

// The widget's own fields and the placement's are two separate sets, and the screen's shape picks
// one each time a rectangle is asked for. In landscape the panel's right edge is 960 - 60 × 0.5 =
// 930 and its width 350, so it starts at 580.
TEST_F(LayoutTest, ALandscapePlacementReplacesTheUprightOneOnScreensWiderThanTall) {
    // Upright: a panel across the bottom; landscape: down the right side. Its child follows either way.
    Widget* panel = Add("Panel", {0.5f, 1}, {0.5f, 1}, {0, -40}, {800, 600});
    auto* wide = panel->object().AddComponent<engine::ui::LandscapePlacement>();
    wide->anchorMin = wide->anchorMax = {1, 0.5f};
    wide->pivot = {1, 0.5f};
    wide->position = {-60, 0};
    wide->size = {700, 900};
    Widget* button = Add("Button", {0.5f, 1}, {0.5f, 1}, {0, -20}, {400, 100}, &panel->object());
    struct Case {
        int w, h;
        Rect panel, button;
    };
    const Case cases[] = {
        {540, 960, {70, 640, 400, 300}, {170, 880, 200, 50}},   // upright: the widget's own fields
        {960, 540, {580, 45, 350, 450}, {655, 435, 200, 50}},   // landscape: the placement's
        {600, 600, {100, 280, 400, 300}, {200, 520, 200, 50}},  // square counts as upright
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        engine::Screen::SetSize(c.w, c.h);
        // Against 1080 x 1920 a 600 x 600 screen would scale by about 0.417. A square reference
        // keeps the scale at 0.5, so all rows can use the same pixel sizes.
        canvas->referenceResolution = c.w == c.h ? Vector2(1200, 1200) : Vector2(1080, 1920);
        ExpectRect(panel->ScreenRect(), c.panel);
        ExpectRect(button->ScreenRect(), c.button);
    }
    // Moving to a screen point moves the placement in use, and leaves the other alone.
    engine::Screen::SetSize(960, 540);
    canvas->referenceResolution = {1080, 1920};
    panel->SetScreenPosition({700, 300});
    // The placement's pivot is the middle of the right edge, so that is the point that lands on
    // (700, 300).
    EXPECT_NEAR(panel->ScreenRect().xMax(), 700, 1e-3f);
    EXPECT_NEAR(panel->ScreenRect().center().y, 300, 1e-3f);
    EXPECT_EQ(panel->position, Vector2(0, -40));
    engine::Screen::SetSize(540, 960);
    // Back upright, the panel is where it was before the move.
    ExpectRect(panel->ScreenRect(), {70, 640, 400, 300});
}

TEST_F(LayoutTest, SetScreenPositionPutsThePivotOnThePoint) {
    Widget* panel = Add("Panel", {0, 0}, {0, 0}, {100, 100}, {400, 400});
    Widget* marker = Add("Marker", {0.5f, 0.5f}, {0.5f, 1}, {0, 0}, {100, 100}, &panel->object());
    // The point has to be turned back into the parent's units. The marker's anchor is the panel's
    // centre at pixel (150, 150), so at scale 0.5 the offset becomes (300, 100).
    marker->SetScreenPosition({300, 200});
    const Rect r = marker->ScreenRect();
    EXPECT_NEAR(r.center().x, 300, 1e-3f);
    EXPECT_NEAR(r.yMax(), 200, 1e-3f) << "the pivot is the bottom middle";
}

// Four ways of dropping out: an inactive object, a child of one, a disabled widget and a widget
// with no canvas above it. Only the plain one may remain in the list.
TEST_F(LayoutTest, OnlyWidgetsOfLiveObjectsUnderALiveCanvasAreLaidOut) {
    Widget* shown = Add("Shown", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    Widget* hidden = Add("Hidden", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    Widget* under = Add("Under hidden", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}, &hidden->object());
    Widget* off = Add("Disabled", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    Widget* orphan = e.scene().CreateObject("No canvas")->AddComponent<Widget>();
    hidden->object().SetActive(false);
    off->SetEnabled(false);
    Frame();
    std::vector<Widget*> laidOut;
    for (const auto& entry : engine::ui::UiSystem::For(e.scene()).Layout())
        laidOut.push_back(entry.widget);
    EXPECT_EQ(laidOut, (std::vector<Widget*>{shown})) << under->object().name();
    // Without a canvas there is nothing to measure against, so the rectangle is empty.
    EXPECT_EQ(orphan->ScreenRect(), Rect{});

    canvas->object().SetActive(false);
    // No frame runs in between, so the layout must follow the canvas's state at the moment it is
    // asked for.
    EXPECT_TRUE(engine::ui::UiSystem::For(e.scene()).Layout().empty());
}
