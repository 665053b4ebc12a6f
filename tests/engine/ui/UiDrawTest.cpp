// Widgets drawn offscreen: plain colours, pictures (also on a second window's fresh context), text
// and a button, where the layout puts them.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/gui/GuiPass.h"
#include "engine/gui/ImGuiLayer.h"
#include "engine/gui/ScopedHook.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/gl/Renderer.h"
#include "engine/render/gl/Screenshot.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "tests/engine/core/TempFolder.h"
#include "tests/engine/render/GlTestSupport.h"

using namespace engine;
using namespace engine::render;
using namespace engine::platform;

namespace {

// Lit pixels (all channels above 160) in a rectangle given from the top left.
int WhitePixels(const Image& image, const gui::Rect& r) {
    // The rectangle is half open: {10, 100, 120, 50} covers x 10 to 129 and y 100 to 149. All
    // three channels must be bright, so pure red, green or blue never counts.
    int n = 0;
    for (int y = int(r.y); y < int(r.yMax()); ++y)
        for (int x = int(r.x); x < int(r.xMax()); ++x) {
            const auto p = image.At(x, y);
            if (p[0] > 160 && p[1] > 160 && p[2] > 160) ++n;
        }
    return n;
}

template <class T>
T* Pinned(Scene& scene, Transform& parent, const char* name, Vector2 topLeftUnits, Vector2 sizeUnits) {
    T* w = scene.CreateObject(name, &parent)->AddComponent<T>();
    // With anchors and pivot all at the parent's top left corner, the position is simply the
    // offset of the widget's own top left corner, and the size is taken as given.
    w->anchorMin = w->anchorMax = w->pivot = {0, 0};
    w->position = topLeftUnits;
    w->size = sizeUnits;
    return w;
}

// One frame of a canvas on a 480 x 270 offscreen window (scale 0.25: 4 canvas units a pixel).
Image DrawOnce(const ui::Sprite& picture) {
    // Declared first so that it is destroyed last: the layer and the renderer below work on this
    // window's context.
    Window window;
    WindowOptions o;
    o.width = 480;
    o.height = 270;
    std::string error;
    // An EXPECT rather than an ASSERT, because gtest's ASSERT macros return without a value and
    // this function returns an Image.
    EXPECT_TRUE(window.Open(o, &error)) << error;
    gui::ImGuiLayer layer;
    EXPECT_TRUE(layer.Init(window.handle(), window.glContext(), false, &error)) << error;
    Engine engine;
    const auto made = Renderer::Create({}, &error);
    EXPECT_TRUE(made) << error;
    if (!made) return {};
    Renderer& renderer = *made;
    Scene& scene = engine.scene();
    // An opaque black background, so a pixel no widget covers reads 0.
    scene.CreateObject("Camera")->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    ScopedHook draw(engine.renderHooks, [&](Scene& s) { renderer.Render(s, 0); });
    gui::GuiPass pass(engine, &layer);

    auto* canvas = scene.CreateObject("Canvas")->AddComponent<ui::Canvas>();
    Transform& root = canvas->transform();
    // In pixels this is the square from 10 to 50 on both axes, as 40 / 4 = 10 and 160 / 4 = 40.
    Pinned<ui::Image>(scene, root, "Red", {40, 40}, {160, 160})->color = {1, 0, 0, 1};
    auto* pictured = Pinned<ui::Image>(scene, root, "Picture", {280, 40}, {160, 160});
    pictured->texture = picture;
    pictured->preserveAspect = false;
    auto* label = Pinned<ui::Label>(scene, root, "Text", {40, 400}, {1200, 200});
    label->text = "\u25A0\u25A0\u25A0";  // solid squares light most of their box
    // 160 units are 40 pixels on this window.
    label->fontSize = 160;
    label->horizontal = ui::HorizontalAlign::Left;
    auto* button = Pinned<ui::Button>(scene, root, "Button", {1400, 600}, {400, 200});
    button->color = {0, 0, 1, 1};
    button->rounding = 0;
    auto* hidden = Pinned<ui::Image>(scene, root, "Hidden", {1400, 40}, {160, 160});
    // White, so that WhitePixels would count it if it were drawn despite being switched off.
    hidden->color = {1, 1, 1, 1};
    hidden->object().SetActive(false);

    engine.Tick(1.0f / 60);
    // Read while the window and its context still exist, at the window's own size.
    Image shot = Screenshot::Capture(480, 270);
    scene.Unload();
    return shot;
}

}  // namespace

TEST(UiDrawTest, ColoursPicturesTextAndButtonsLandWhereTheLayoutPutsThem) {
    testing_support::UseOffscreenVideo();
    testing_support::TempFolder folder;
    Application::SetContentFolder(folder.Path());
    const unsigned char green[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    ASSERT_TRUE(stbi_write_png((folder.Path() / "green.png").string().c_str(), 2, 2, 4, green, 8));
    // Loaded once, before either window is open, and handed to both, so each context has to get
    // its own upload of the same picture.
    const ui::Sprite picture = ui::Sprite::Load("green.png");

    for (int window = 1; window <= 2; ++window) {  // the second window has a context of its own
        SCOPED_TRACE(window);
        const Image shot = DrawOnce(picture);
        // Written before the checks, so a failed run leaves an image to look at for each window.
        shot.WritePng(::testing::TempDir() + "ui_draw_test_" + std::to_string(window) + ".png");
        // Points inside the widgets: the red square and the picture span y 10 to 50, from x 10 and
        // x 70. The button covers 350 to 450 by 150 to 200, so (400, 175) is its centre.
        const auto red = shot.At(20, 20), pic = shot.At(90, 20), blue = shot.At(400, 175);
        EXPECT_GT(red[0], 240);
        EXPECT_LT(red[1], 20);
        EXPECT_GT(pic[1], 240) << "the picture, uploaded for this context";
        EXPECT_LT(pic[0], 20);
        EXPECT_GT(blue[2], 240);
        EXPECT_LT(blue[0], 20);
        // The square starts at x 10, so 9 is the last column outside it; a layout off by one pixel
        // to the left would show here.
        EXPECT_EQ(shot.At(9, 20)[0], 0) << "nothing left of the red square";
        // The rectangle has 120 x 50 = 6000 pixels, so a quarter of it must be lit. That leaves
        // room for gaps and margins around the glyphs.
        EXPECT_GT(WhitePixels(shot, {10, 100, 120, 50}), 1500) << "three squares of text, 40 px high";
        // Exactly the box of "Hidden": 1400 / 4 = 350, 40 / 4 = 10, and 160 / 4 = 40 a side.
        EXPECT_EQ(WhitePixels(shot, {350, 10, 40, 40}), 0) << "the switched-off image is not drawn";
    }
    Application::SetContentFolder({});
}
