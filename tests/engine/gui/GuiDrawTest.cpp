/*
 * Checks GUI drawing by its pixels and its measurements, using offscreen video. The first test
 * ticks an engine once, with the renderer hooked into the render step and a GuiPass that brings in
 * the probe's OnGui, and then reads the frame back. The window is opened first, because the GUI
 * layer and the renderer need its GL context. The second test sets the layer's fonts on the shared
 * DrawSurface and measures text without drawing a frame.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"
#include "engine/gui/DrawSurface.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiPass.h"
#include "engine/gui/ImGuiLayer.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/gl/Renderer.h"
#include "engine/render/gl/Screenshot.h"
#include "tests/engine/gui/GuiProbe.h"
#include "tests/engine/render/GlTestSupport.h"

using namespace engine;
using namespace engine::render;
using namespace engine::platform;

namespace {

// Bright pixels in a rectangle given from the top left.
int BrightPixels(const Image& image, const gui::Rect& r) {
    // Both red and green must exceed 160, so light text counts while the button's fill, about (38,
    // 68, 113), does not. The right and bottom edges are excluded.
    int n = 0;
    for (int y = int(r.y); y < int(r.yMax()); ++y)
        for (int x = int(r.x); x < int(r.xMax()); ++x)
            if (image.At(x, y)[0] > 160 && image.At(x, y)[1] > 160) ++n;
    return n;
}

}  // namespace

TEST(GuiDrawTest, LabelsAndButtonsAreDrawnOverTheSceneWithTheTrueTypeFont) {
    testing_support::UseOffscreenVideo();
    Window window;
    WindowOptions o;
    o.width = 320;
    o.height = 160;
    std::string error;
    ASSERT_TRUE(window.Open(o, &error)) << error;
    gui::ImGuiLayer layer;
    ASSERT_TRUE(layer.Init(window.handle(), window.glContext(), false, &error)) << error;
    EXPECT_NE(layer.fontFile().find("DejaVuSans"), std::string::npos);

    Engine engine;
    const auto made = Renderer::Create({}, &error);
    ASSERT_TRUE(made) << error;
    Renderer& renderer = *made;
    engine.scene().CreateObject("Camera")->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    // Declared after the engine and the renderer, so the hook is gone before either of them is
    // destroyed.
    ScopedHook draw(engine.renderHooks, [&](Scene& s) { renderer.Render(s, 0); });
    gui::GuiPass pass(engine, &layer);
    auto* probe = engine.scene().CreateObject("Panel")->AddComponent<GuiProbe>();
    probe->draw = [] {
        gui::Button({20, 20, 60, 40}, "");
        gui::Label({120, 20, 180, 30}, "\u25A0\u25A0\u25A0\u25A0\u25A1\u25A1");  // ■■■■□□
        gui::Label({120, 80, 180, 30}, "");
        const Matrix4x4 saved = gui::GetMatrix();
        gui::SetMatrix(saved * gui::ScaleMatrix(2));
        gui::Label({60, 55, 90, 20}, "Fire");  // (120, 110) to (300, 150) on screen, twice the size
        gui::SetMatrix(saved);
    };
    engine.Tick(1.0f / 60);
    const Image shot = Screenshot::Capture(320, 160);  // before any swap
    shot.WritePng(::testing::TempDir() + "gui_draw_test.png");

    // The button's fill (its colour at 92 % over black), away from its frame.
    const Image::Pixel fill = shot.At(50, 40);
    EXPECT_NEAR(fill[0], 0.16 * 0.92 * 255, 4);
    EXPECT_NEAR(fill[1], 0.29 * 0.92 * 255, 4);
    EXPECT_NEAR(fill[2], 0.48 * 0.92 * 255, 4);
    // Black squares are solid glyphs: the bar's left part is mostly lit, the empty label not at all.
    EXPECT_GT(BrightPixels(shot, {120, 20, 60, 30}), 300);
    EXPECT_EQ(BrightPixels(shot, {120, 80, 180, 30}), 0);
    EXPECT_GT(BrightPixels(shot, {120, 110, 180, 40}), 60);
    // The button ends at y = 60 and the labels start at x = 120, so this corner stays black.
    EXPECT_EQ(BrightPixels(shot, {0, 70, 110, 90}), 0);  // nothing elsewhere
}

TEST(GuiDrawTest, MeasuredTextGrowsWithItsSize) {
    testing_support::UseOffscreenVideo();
    Window window;
    WindowOptions o;
    o.width = 64;
    o.height = 64;
    ASSERT_TRUE(window.Open(o));
    gui::ImGuiLayer layer;
    ASSERT_TRUE(layer.Init(window.handle(), window.glContext(), false));
    auto& surface = gui::DrawSurface::Current();
    surface.SetFonts(layer.smallFont(), layer.largeFont(), gui::ImGuiLayer::kSmallFontSize);
    const Vector2 small = surface.MeasureText("Level 1", 16);
    const Vector2 large = surface.MeasureText("Level 1", 48);
    EXPECT_GT(small.x, 16);
    // The sizes differ by 48 / 16 = 3, and the width has to follow within a tenth of that.
    EXPECT_NEAR(large.x / small.x, 3.0f, 0.3f);
    EXPECT_FLOAT_EQ(large.y, 48);
    // The shared surface is used beyond this test, so it must not keep pointers to the layer's
    // fonts.
    surface.SetFonts(nullptr, nullptr, 0);
}
