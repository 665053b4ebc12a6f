/*
 * Draws small scenes offscreen, reads the pixels back and compares them and the renderer's
 * counters with values worked out by hand. A test fills the scene through Add, lets Draw render
 * and capture it, then looks up world points with PixelAt, which goes through the same camera that
 * drew the picture. Engine, scene and camera are new for each fixture test, while window and
 * renderer are shared, so a test that changes the window must put it back. The counters describe
 * the latest Render call, so they have to be read before the next one. The last test stands
 * outside the fixture and opens an OpenGL ES window of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticGroup.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/Renderer.h"
#include "engine/render/gl/Screenshot.h"
#include "tests/engine/render/gl/OffscreenDrawingTest.h"

using namespace engine;
using namespace engine::render;
using namespace engine::platform;

namespace {

constexpr int kWidth = 160, kHeight = 120;
const Color kBackground{0.1f, 0.1f, 0.1f, 1};

::testing::AssertionResult Near(const Image::Pixel& p, const Color& c, int tolerance = 3) {
    // Channels are scaled to 0..255 and rounded, so 0.5 becomes 128 and the background's 0.1
    // becomes 26. Alpha is not compared.
    const int want[3] = {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                         int(std::lround(c.b * 255))};
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(p[size_t(i)]) - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ") is not near ("
                   << want[0] << ", " << want[1] << ", " << want[2] << ")";
    return ::testing::AssertionSuccess();
}

// Each test draws its own scene with the suite's window and renderer.
class RendererTest : public testing_support::OffscreenDrawingTest<kWidth, kHeight> {
  protected:
    // The ASSERT in the base SetUp only returns from that function, so the failure has to be asked
    // for here before the scene is built. The camera keeps its default place at the origin,
    // looking along +Z: shapes with a positive z are in front of it.
    void SetUp() override {
        OffscreenDrawingTest::SetUp();
        if (HasFatalFailure()) return;
        SceneObject* cam = engine.scene().CreateObject("Camera");
        camera = cam->AddComponent<Camera>();
        camera->backgroundColor = kBackground;
    }

    // Returns the component so that a test can go on to scale the shape through its transform.
    ShapeRenderer* Add(PrimitiveMesh mesh, Vector3 position, Color color) {
        SceneObject* o = engine.scene().CreateObject("Shape");
        o->transform().SetLocalPosition(position);
        auto* r = o->AddComponent<ShapeRenderer>();
        r->mesh = mesh;
        r->color = color;
        return r;
    }
    // The capture has the suite's fixed size, so a test that resizes the window must render and
    // capture by itself.
    Image Draw(float particleSeconds = 0) {
        renderer->Render(engine.scene(), particleSeconds);
        return Screenshot::Capture(kWidth, kHeight);
    }
    // The point is projected with the camera and screen size of this moment, so neither may change
    // between drawing the image and asking for a pixel. Only x and y are used; the caller picks
    // points that nothing nearer hides.
    Image::Pixel PixelAt(const Image& image, const Vector3& world) {
        const Vector3 p = camera->WorldToScreen(world);
        return image.AtScreen(int(std::lround(p.x)), int(std::lround(p.y)));
    }

    // GoogleTest builds a new fixture object for every test, so no scene object outlives its test,
    // unlike the static window and renderer.
    Engine engine;
    Camera* camera = nullptr;
};

}  // namespace

TEST_F(RendererTest, ObjectsOfOneMeshAndMaterialTakeOneDrawCall) {
    // Lays out ten columns and five rows: i = 37 gives x = 37 % 10 - 5 = 2 and y = 37 / 10 - 2 =
    // 1. The red channel differs from box to box, so one draw call also proves that colour does
    // not split a batch.
    for (int i = 0; i < 50; ++i)
        Add(PrimitiveMesh::Box, {float(i % 10) - 5, float(i / 10) - 2, 20}, {0.02f * float(i), 1, 0, 1});
    Draw();
    EXPECT_EQ(renderer->stats().drawCalls, 1);
    EXPECT_EQ(renderer->stats().instancesDrawn, 50u);
    // A box has four vertices for each of its six faces, 24 in all, so 50 boxes submit 1200.
    EXPECT_EQ(renderer->stats().verticesSubmitted, 50u * 24u);

    // A second mesh needs a second call, however many spheres there are.
    for (int i = 0; i < 10; ++i)
        Add(PrimitiveMesh::Sphere, {float(i) - 5, 3, 20}, {0, 0, 1, 1});
    Draw();
    EXPECT_EQ(renderer->stats().drawCalls, 2);
    EXPECT_EQ(renderer->stats().instancesDrawn, 60u);

    renderer->options.instancing = false;  // the comparison: one call per object
    const Image perObject = Draw();
    EXPECT_EQ(renderer->stats().drawCalls, 60);
    renderer->options.instancing = true;
    const Image instanced = Draw();
    // Compares every byte without tolerance, so both ways must place and colour each shape
    // identically.
    EXPECT_EQ(perObject.data(), instanced.data());  // the same picture either way
}

TEST_F(RendererTest, ObjectsOutsideTheViewCostNoVertexWork) {
    for (int i = 0; i < 30; ++i)
        Add(PrimitiveMesh::Box, {float(i), 0, -10}, {1, 0, 0, 1});  // behind
    for (int i = 0; i < 30; ++i)
        Add(PrimitiveMesh::Sphere, {-200, float(i), 10}, {1, 0, 0, 1});  // far left
    const Image image = Draw();
    // Both groups must be counted as looked at and then rejected; a renderer that never visited
    // them would also submit no vertices.
    EXPECT_EQ(renderer->stats().objectsConsidered, 60u);
    EXPECT_EQ(renderer->stats().objectsCulled, 60u);
    EXPECT_EQ(renderer->stats().verticesSubmitted, 0u);
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    EXPECT_TRUE(Near(image.AtScreen(kWidth / 2, kHeight / 2), kBackground));
}

TEST_F(RendererTest, PixelsShowEachObjectWhereTheProjectionPutsIt) {
    // No light: colours come out as they are.
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, yellow{1, 1, 0, 1};
    Add(PrimitiveMesh::Box, {-2.5f, 0, 10}, red);
    Add(PrimitiveMesh::Sphere, {2.5f, 0, 10}, green);
    Add(PrimitiveMesh::Cylinder, {0, 2, 12}, blue);      // above the centre
    Add(PrimitiveMesh::Capsule, {0, -2.2f, 9}, yellow);  // below it
    // The cone lies on the camera's axis, so drawing it by mistake would most likely show at the
    // centre of the picture. The other shapes leave that spot free for the background check below.
    Add(PrimitiveMesh::Cone, {0, 0, -5}, yellow);        // behind the camera: nowhere
    const Image image = Draw();
    ASSERT_EQ(image.width(), kWidth);
    // No check reads this file; it lets a person look at the scene after a run.
    image.WritePng(::testing::TempDir() + "renderer_test_scene.png");

    EXPECT_TRUE(Near(PixelAt(image, {-2.5f, 0, 10}), red));
    EXPECT_TRUE(Near(PixelAt(image, {2.5f, 0, 10}), green));
    EXPECT_TRUE(Near(PixelAt(image, {0, 2, 12}), blue));
    EXPECT_TRUE(Near(PixelAt(image, {0, -2.2f, 9}), yellow));
    EXPECT_TRUE(Near(image.AtScreen(kWidth / 2, kHeight / 2), kBackground));
    EXPECT_TRUE(Near(image.At(2, 2), kBackground));

    // The sphere's outline lies where its top and bottom points project.
    for (float side : {-1.0f, 1.0f}) {
        // Screen y grows upwards like world y. For the top point (side = 1) the pixel 1.5 below
        // the edge must be green and the one 1.5 above it background; for the bottom point the
        // sign turns both offsets round.
        const Vector3 edge = camera->WorldToScreen({2.5f, 0.5f * side, 10});
        EXPECT_TRUE(Near(image.AtScreen(int(edge.x), int(std::lround(edge.y - side * 1.5f))), green));
        EXPECT_TRUE(Near(image.AtScreen(int(edge.x), int(std::lround(edge.y + side * 1.5f))), kBackground));
    }
}

TEST_F(RendererTest, TheLightShadesFacesByTheirTurnTowardsIt) {
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    // Scaled to a depth of 1 around z = 5, the box has its near face at z = 4.5, the point sampled
    // below.
    Add(PrimitiveMesh::Box, {0, 0, 5}, grey)->transform().SetLocalScale({3, 3, 1});
    auto* light = engine.scene().CreateObject("Sun")->AddComponent<Light>();
    light->color = {1, 1, 1, 1};
    // The face shows grey × (ambient + intensity × cosine of the angle to the light). Straight on
    // that is 0.5 × (0.2 + 0.8) = 0.5, the shape's own grey.
    light->intensity = 0.8f;
    light->ambientColor = {0.2f, 0.2f, 0.2f, 1};

    // Shining along +Z, straight onto the face the camera sees: ambient plus the full light.
    EXPECT_TRUE(Near(PixelAt(Draw(), {0, 0, 4.5f}), {0.5f, 0.5f, 0.5f, 1}));
    // From behind the box: only ambient light reaches that face.
    light->transform().SetEuler({0, 180, 0});
    // The cosine is negative here and must count as zero: 0.5 × 0.2 = 0.1.
    EXPECT_TRUE(Near(PixelAt(Draw(), {0, 0, 4.5f}), {0.1f, 0.1f, 0.1f, 1}));
    // From 60° aside: half the light.
    light->transform().SetEuler({0, 60, 0});
    // The cosine of 60° is 0.5, so 0.5 × (0.2 + 0.8 × 0.5) = 0.3.
    EXPECT_TRUE(Near(PixelAt(Draw(), {0, 0, 4.5f}), {0.3f, 0.3f, 0.3f, 1}));
}

TEST_F(RendererTest, TheSunCastsShadowsOfOpaqueShapesOnly) {
    // A grey floor seen from above at an angle, the sun straight overhead and one box held above the
    // floor's centre: the spot below it is shaded, a spot a few metres aside is not.
    camera->transform().SetLocalPosition({0, 8, -8});
    camera->transform().LookAt({0, 0, 0});
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    // One unit thick and centred at y = -0.5, so the floor's top lies at y = 0, where both sampled
    // points are.
    Add(PrimitiveMesh::Box, {0, -0.5f, 0}, grey)->transform().SetLocalScale({20, 1, 20});
    auto* sun = engine.scene().CreateObject("Sun")->AddComponent<Light>();
    sun->transform().SetLocalEuler({90, 0, 0});
    sun->color = {1, 1, 1, 1};
    sun->intensity = 0.8f;
    sun->ambientColor = {0.2f, 0.2f, 0.2f, 1};
    sun->shadowStrength = 0.75f;
    // The shadow takes away three quarters of the sunlight but none of the ambient: 0.5 × (0.2 +
    // 0.8 × 0.25) = 0.2.
    const Color lit{0.5f, 0.5f, 0.5f, 1}, shaded{0.2f, 0.2f, 0.2f, 1};
    // A unit box at y = 2 shades the floor only within half a unit of the centre, so the point
    // aside stays clear of it. The camera's line to the centre passes under the box, so the caster
    // does not hide the spot it darkens.
    const Vector3 below(0, 0, 0), aside(3, 0, 1);

    enum class Caster {
        Shape,
        StaticGroupBox,
        StaticGroupSphere,
        StaticGroupNotCasting,
        Blended,
        OutsideTheView
    };
    struct Case {
        const char* name;
        Caster caster;
        bool rendererShadows, lightShadows;
        float distance;  // the floor's centre is some 11 m from the camera
        bool darkens;
    };
    const Case cases[] = {
        {"an opaque box", Caster::Shape, true, true, 20, true},
        {"a grid box of a static group", Caster::StaticGroupBox, true, true, 20, true},
        {"a sphere of a static group", Caster::StaticGroupSphere, true, true, 20, true},
        {"a grid box of a static group that casts no shadows", Caster::StaticGroupNotCasting, true, true, 20,
         false},
        {"a box above the top of the picture", Caster::OutsideTheView, true, true, 20, true},
        {"a blended box", Caster::Blended, true, true, 20, false},
        {"shadows off in the renderer", Caster::Shape, false, true, 20, false},
        {"shadows off in the light", Caster::Shape, true, false, 20, false},
        {"beyond the shadow distance", Caster::Shape, true, true, 8, false},
    };
    // Floor, sun and camera stay for all rows; only the caster and the three shadow settings
    // change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent gives each row one object to delete, and in the static group rows it carries
        // the group whose children are drawn.
        SceneObject* holder = engine.scene().CreateObject("Caster");
        const auto addChild = [&](PrimitiveMesh mesh, Vector3 at, Color color) {
            SceneObject* o = engine.scene().CreateObject("Part", &holder->transform());
            o->transform().SetLocalPosition(at);
            auto* r = o->AddComponent<ShapeRenderer>();
            r->mesh = mesh;
            r->color = color;
        };
        switch (c.caster) {
            case Caster::Shape:
                addChild(PrimitiveMesh::Box, {0, 2, 0}, {1, 0, 0, 1});
                break;
            case Caster::Blended:
                addChild(PrimitiveMesh::Box, {0, 2, 0}, {1, 0, 0, 0.5f});
                break;
            case Caster::OutsideTheView:
                // Four units higher than the camera, which looks down, but still between the sun
                // and the floor's centre. Leaving out casters that the camera cannot see would
                // lose this shadow.
                addChild(PrimitiveMesh::Box, {0, 12, 0}, {1, 0, 0, 1});
                break;
            case Caster::StaticGroupBox:
            case Caster::StaticGroupSphere:
            case Caster::StaticGroupNotCasting: {
                auto* group = holder->AddComponent<StaticGroup>();
                group->gridCell = 1;
                // The same box as in the casting row, so a difference in the picture comes from
                // this flag alone.
                group->castShadows = c.caster != Caster::StaticGroupNotCasting;
                addChild(c.caster == Caster::StaticGroupSphere ? PrimitiveMesh::Sphere : PrimitiveMesh::Box,
                         {0, 2, 0}, {1, 0, 0, 1});
                break;
            }
        }
        // All three are set in every row, because the renderer and the sun still hold the values
        // of the row before.
        renderer->options.shadows = c.rendererShadows;
        sun->shadows = c.lightShadows;
        sun->shadowDistance = c.distance;
        const Image image = Draw();
        // Depends on the two switches only. With a blended caster or a shadow distance of 8 the
        // shadows still count as drawn, although the centre stays lit.
        EXPECT_EQ(renderer->stats().shadowsDrawn, c.rendererShadows && c.lightShadows);
        EXPECT_TRUE(Near(PixelAt(image, aside), lit));
        // The wider tolerance still tells the two apart: shaded is 51 and lit is 128, with 6
        // allowed either way.
        EXPECT_TRUE(Near(PixelAt(image, below), c.darkens ? shaded : lit, 6));
        // Shows that the box went through the group's face drawing; the picture alone would look
        // the same had it been drawn as a whole shape.
        if (c.caster == Caster::StaticGroupBox) {
            EXPECT_GT(renderer->stats().facesDrawn, 0u);
        }
        // Must be gone before the next row draws, or its shadow would darken rows that expect a
        // lit floor.
        engine.scene().DestroyImmediate(holder);
    }
}

TEST_F(RendererTest, BlendedColoursMixWithWhatIsBehindThem) {
    // The see-through quad is added first although it is in front, so the right result cannot come
    // from the order of creation. The blue must already be there when the red is blended: 0.5 ×
    // red + 0.5 × blue = (0.5, 0, 0.5). Over the bare background it would be (0.55, 0.05, 0.05).
    Add(PrimitiveMesh::Quad, {0, 0, 5}, {1, 0, 0, 0.5f})->transform().SetLocalScale({4, 4, 1});
    Add(PrimitiveMesh::Quad, {0, 0, 8}, {0, 0, 1, 1})->transform().SetLocalScale({20, 20, 1});
    const Image image = Draw();
    // Both are quads, but a blended and an opaque one cannot share a call.
    EXPECT_EQ(renderer->stats().drawCalls, 2);
    EXPECT_TRUE(Near(PixelAt(image, {0, 0, 5}), {0.5f, 0, 0.5f, 1}));
}

TEST_F(RendererTest, FlamesAreDrawnWarmWhereTheirEffectIs) {
    SceneObject* fire = engine.scene().CreateObject("Fire");
    fire->transform().SetLocalPosition({0, -0.5f, 6});
    fire->AddComponent<ParticleEffect>();
    const Image image = Draw(0.5f);
    EXPECT_GT(renderer->stats().particlesDrawn, 20u);
    // Around the effect (a metre square above its source) the picture is fiery; elsewhere it is not.
    const Vector3 lo = camera->WorldToScreen({-0.5f, -0.5f, 6}), hi = camera->WorldToScreen({0.5f, 0.5f, 6});
    int warm = 0, total = 0;
    for (int y = int(lo.y); y <= int(hi.y); ++y)
        for (int x = int(lo.x); x <= int(hi.x); ++x, ++total) {
            const Image::Pixel p = image.AtScreen(x, y);
            // Warm means clearly more red than blue and not dark. The background, 26 in each
            // channel, fails both conditions.
            if (p[0] > p[2] + 60 && p[0] > 100) ++warm;
        }
    EXPECT_GT(warm, total / 10);
    // Twenty pixels to the right of the square, level with its lower edge, no flame may reach.
    EXPECT_TRUE(Near(image.AtScreen(int(hi.x) + 20, int(lo.y)), kBackground));

    fire->transform().SetLocalScale(Vector3(0));  // put out
    Draw(1.0f);
    // This includes the particles that were alive in the frame before: none may be left in the
    // picture.
    EXPECT_EQ(renderer->stats().particlesDrawn, 0u);
}

TEST_F(RendererTest, SmokeRisesGreyAboveItsSource) {
    camera->backgroundColor = {0.9f, 0.9f, 0.95f, 1};
    SceneObject* smoke = engine.scene().CreateObject("Smoke");
    smoke->transform().SetLocalPosition({0, -1, 6});
    smoke->AddComponent<ParticleEffect>()->preset = ParticlePreset::Smoke;
    Image image = Draw(0.5f);
    // Together with the first call this makes six steps of half a second, three seconds of smoke.
    // Only the last picture is kept.
    for (int i = 0; i < 5; ++i)
        image = Draw(0.5f);
    EXPECT_GT(renderer->stats().particlesDrawn, 10u);
    // Above the source the pale sky is covered by greyer, darker smoke; beside it, it is not.
    const Image::Pixel above = PixelAt(image, {0, 0.2f, 6});
    // The sky's red is 230, so the smoke has to bring it below 200.
    EXPECT_LT(int(above[0]) + 30, 230);
    // The sky's own red and blue, 230 and 242, differ by 12, so the limit leaves room for its tint
    // to show through.
    EXPECT_LT(std::abs(int(above[0]) - int(above[2])), 30);  // grey, not coloured
    EXPECT_TRUE(Near(PixelAt(image, {-3, 0.2f, 6}), camera->backgroundColor));
}

TEST_F(RendererTest, AScaledViewIsTheSamePictureWithCoarserEdgesAndWhatFollowsKeepsTheFullSize) {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    Add(PrimitiveMesh::Box, {-2.5f, 0, 10}, red);
    Add(PrimitiveMesh::Sphere, {2.5f, 0, 10}, green);
    // Drawn with the default options that SetUp restored, before the loop changes the scale.
    const Image full = Draw();
    struct Case {
        float scale;
        int width, height;  // the view's size before it is stretched
    };
    // Half of 160 x 120 is 80 x 60. A scale of 0.1 would give 16 x 12, but the expected 40 x 30
    // shows that the renderer goes no lower than a quarter.
    for (const Case c : {Case{0.5f, 80, 60}, Case{0.75f, 120, 90}, Case{0.1f, 40, 30}}) {
        SCOPED_TRACE(c.scale);
        renderer->options.resolutionScale = c.scale;
        const Image scaled = Draw();
        EXPECT_EQ(renderer->stats().viewWidth, c.width);
        EXPECT_EQ(renderer->stats().viewHeight, c.height);
        ASSERT_EQ(scaled.width(), kWidth);
        EXPECT_TRUE(Near(PixelAt(scaled, {-2.5f, 0, 10}), red));
        EXPECT_TRUE(Near(PixelAt(scaled, {2.5f, 0, 10}), green));
        EXPECT_TRUE(Near(scaled.At(2, 2), kBackground));
        // Only along the outlines do the pictures differ, and they do there.
        int differing = 0;
        // Steps over four bytes a pixel and adds up the red and green differences; a sum above 24
        // counts the pixel once. Red and green are enough, as the shapes are pure red and pure
        // green.
        for (size_t i = 0; i < full.data().size(); i += 4)
            differing += std::abs(int(full.data()[i]) - int(scaled.data()[i])) +
                             std::abs(int(full.data()[i + 1]) - int(scaled.data()[i + 1])) >
                         24;
        EXPECT_GT(differing, 0);
        // At most a twentieth of the picture, 960 pixels, may differ, which leaves room for
        // outlines but not for a shifted shape.
        EXPECT_LT(differing, kWidth * kHeight / 20);
        // The GUI is drawn next, at the screen's own size, into the same target.
        GLint viewport[4] = {};
        // OpenGL fills in x, y, width and height, so entries 2 and 3 are the size.
        gl::GetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(viewport[3], kHeight);
        // Starts at -1 so that the 0 expected below, the window's own framebuffer, must have come
        // from the query.
        GLint bound = -1;
        gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
}

TEST_F(RendererTest, AResizedWindowDrawsAtItsNewSize) {
    // The test never calls Screen::SetSize, so the height checked below shows that resizing the
    // window updates Screen too.
    window->Resize(200, 100);
    EXPECT_EQ(window->width(), 200);
    EXPECT_EQ(Screen::height(), 100);
    Add(PrimitiveMesh::Sphere, {2, 1, 8}, {0, 1, 0, 1});
    // Draw would capture 160 x 120, so this calls the renderer and the capture directly.
    renderer->Render(engine.scene(), 0);
    const Image image = Screenshot::Capture(200, 100);
    EXPECT_TRUE(Near(PixelAt(image, {2, 1, 8}), {0, 1, 0, 1}));
    // The next test's SetUp resets Screen but not the shared window, so the size has to be
    // restored here. The checks above do not end the test when they fail, so this line is still
    // reached.
    window->Resize(kWidth, kHeight);
}

TEST(GlesRendererTest, TheSameShadersRunOnAnOpenGlEs3Context) {
    testing_support::UseOffscreenVideo();
    Window window;
    WindowOptions o;
    o.width = 64;
    o.height = 48;
    o.gles = true;
    std::string error;
    ASSERT_TRUE(window.Open(o, &error)) << error;
    // The dialect follows the current context, so it can only be asked for once the window is
    // open.
    EXPECT_EQ(ShaderProgram::CurrentDialect(), GlslDialect::Es300);
    // Declared after the window and so destroyed before it, while the context its GL objects
    // belong to still exists.
    const auto made = Renderer::Create({}, &error);
    ASSERT_TRUE(made) << error;
    Renderer& renderer = *made;
    Engine engine;
    auto* cam = engine.scene().CreateObject("Camera")->AddComponent<Camera>();
    cam->backgroundColor = {0, 0, 0, 1};
    auto* box = engine.scene().CreateObject("Box")->AddComponent<ShapeRenderer>();
    box->transform().SetLocalPosition({0, 0, 4});
    box->color = {0.2f, 0.6f, 1.0f, 1};
    renderer.Render(engine.scene(), 0);
    const Image image = Screenshot::Capture(64, 48);
    // Without a light the colour comes out unchanged, at the centre of the 64 x 48 picture.
    EXPECT_TRUE(Near(image.AtScreen(32, 24), box->color));
    // With a sun, the shadow map is drawn on this context too, and the box's lit face stays lit.
    auto* sun = engine.scene().CreateObject("Sun")->AddComponent<Light>();
    sun->color = {1, 1, 1, 1};
    sun->intensity = 1;
    // With no ambient light the face gets all its brightness from the sun, which shines straight
    // onto it: colour × (0 + 1 × 1). A face that wrongly shadowed itself could not pass for lit.
    sun->ambientColor = {0, 0, 0, 1};
    renderer.Render(engine.scene(), 0);
    EXPECT_TRUE(renderer.stats().shadowsDrawn);
    EXPECT_TRUE(Near(Screenshot::Capture(64, 48).AtScreen(32, 24), box->color));
    EXPECT_TRUE(Near(image.At(1, 1), {0, 0, 0, 1}));
}
