// The tutorial pointer: its screen area, where it sits for targets ahead, off screen and behind the
// camera, which of its two markers shows, and its removal when no target is left.

#include <gtest/gtest.h>

#include <string>

#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/level/Tutorial.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector2;
using engine::Vector3;

// A target that hands itself to the tutorial while it is being destroyed, as a level reacting to a
// destruction would.
struct HandsItselfOverWhenDestroyed : engine::Component {
    engine::Ref<Tutorial> tutorial;
    void OnDestroyed() {
        if (tutorial) tutorial->IncreaseCounter(&transform());
    }
};

// A camera at the origin looking along +Z, a pointer image of 100 × 100 pixels with its two markers,
// on a screen 600 wide and 900 high.
class TutorialTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        engine::Screen::SetSize(600, 900);
        MakePointer();
    }
    void MakePointer() {
        camera = Object("Camera")->AddComponent<engine::render::Camera>();
        engine::SceneObject* root = Object("Tutorial");
        // One canvas unit is one pixel on this screen.
        root->AddComponent<engine::ui::Canvas>()->referenceResolution = Vector2(600, 900);
        tutorial = root->AddComponent<Tutorial>();
        engine::SceneObject* image = Object("Pointer", Vector3(0), &root->transform());
        tutorial->fireImg = image->AddComponent<engine::ui::Image>();
        tutorial->fireImg->size = Vector2(100, 100);
        edge = Object("Edge", Vector3(0), &image->transform());
        edge->AddComponent<engine::ui::Image>()->size = Vector2(60, 60);
        arrow = Object("Arrow", Vector3(0), &image->transform());
        arrow->AddComponent<engine::ui::Widget>()->size = Vector2(80, 80);
        target = &Object("Target")->transform();
        tutorial->Initialize(target);
    }
    void TearDown() override {
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
        GameSceneTest::TearDown();
    }
    // The image's centre in pixels from the bottom left, as camera screen points are.
    static Vector2 FromBottom(const engine::ui::Widget& w) {
        const Vector2 c = w.ScreenRect().center();
        return {c.x, static_cast<float>(engine::Screen::height()) - c.y};
    }
    Vector2 ImageAt() const { return FromBottom(*tutorial->fireImg); }

    engine::render::Camera* camera = nullptr;
    engine::Ref<Tutorial> tutorial;
    engine::SceneObject* edge = nullptr;
    engine::SceneObject* arrow = nullptr;
    engine::Transform* target = nullptr;
};

TEST_F(TutorialTest, TheAreaKeepsTheImageWholeOnScreenAndThreeHundredPixelsBelowTheTop) {
    Step();
    EXPECT_EQ(tutorial->minX, 50);
    EXPECT_EQ(tutorial->maxX, 550);
    EXPECT_EQ(tutorial->minY, 50);
    EXPECT_EQ(tutorial->maxY, 550);
    EXPECT_EQ(tutorial->inScreen.Get(), edge) << "child 0";
    EXPECT_EQ(tutorial->outScreen.Get(), arrow) << "child 1";
}

TEST_F(TutorialTest, TheTopBandIsThreeHundredUnitsOfThePointersCanvas) {
    // The screens' layout: a phone upright of 1080 x 1920, half a pixel a unit on both of these.
    tutorial->fireImg->canvas()->referenceResolution = Vector2(1080, 1920);
    struct Case {
        int w, h;
        float maxX, maxY;  // the image is 50 x 50 pixels at this scale
    };
    for (const Case& c : {Case{960, 540, 935, 365}, Case{540, 960, 515, 785}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        engine::Screen::SetSize(c.w, c.h);
        Step();
        EXPECT_FLOAT_EQ(tutorial->TopMarginPixels(), 150);
        EXPECT_EQ(tutorial->minX, 25);
        EXPECT_EQ(tutorial->minY, 25);
        EXPECT_EQ(tutorial->maxX, c.maxX);
        EXPECT_EQ(tutorial->maxY, c.maxY);
    }
}

TEST_F(TutorialTest, TheImageFollowsItsTargetAndHoldsAtTheAreasEdge) {
    struct Case {
        std::string name;
        Vector3 world;
        bool overTarget;  // the image sits on the target's projection
        Vector2 at;       // otherwise here
        bool outside;     // the first marker shows, not the second
    };
    const Case cases[] = {
        {"ahead, on screen", {0.3f, -0.4f, 5}, true, {}, false},
        {"far to the right", {50, 0, 5}, false, {550, 450}, true},
        {"ahead, in the band at the top", {0, 2, 5}, false, {300, 550}, true},
        {"behind, projecting to the lower left", {1, 1, -5}, false, {550, 550}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->SetPosition(c.world);
        Step();
        const Vector3 projected = camera->WorldToScreen(c.world);
        if (c.world.z < 0) {
            ASSERT_LT(projected.x, 300) << "the case needs a point that projects to the left half";
            ASSERT_LT(projected.y, 450) << "and to the lower half";
        }
        const Vector2 expected = c.overTarget ? Vector2(projected.x, projected.y) : c.at;
        EXPECT_NEAR(ImageAt().x, expected.x, 1e-3f);
        EXPECT_NEAR(ImageAt().y, expected.y, 1e-3f);
        EXPECT_EQ(edge->activeSelf(), c.outside);
        EXPECT_EQ(arrow->activeSelf(), !c.outside);
        // The markers go with the image.
        EXPECT_EQ(FromBottom(*arrow->Find<engine::ui::Widget>()), ImageAt());
    }
}

TEST_F(TutorialTest, OnAScreenTooLowForTheAreaTheImageKeepsToTheAreasMinimum) {
    // 120 pixels high: the area would run from half the image's height up to 120 less that and the
    // top band, below its bottom (the canvas scales the image and the band with the screen).
    engine::Screen::SetSize(600, 120);
    struct Case {
        const char* what;
        Vector3 world;
    };
    const Case cases[] = {
        {"ahead, on screen", {0, 0, 5}},         {"ahead, high up", {0, 30, 5}},
        {"ahead, far down", {0, -30, 5}},        {"behind, projecting low", {1, -1, -5}},
        {"behind, projecting high", {1, 1, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target->SetPosition(c.world);
        Step();
        const float half = tutorial->fireImg->ScreenRect().height / 2;
        EXPECT_FLOAT_EQ(tutorial->minY, half);
        EXPECT_FLOAT_EQ(tutorial->maxY, 120 - half - tutorial->TopMarginPixels());
        ASSERT_LT(tutorial->maxY, tutorial->minY);
        EXPECT_NEAR(ImageAt().y, half, 1e-3f) << "the minimum wins over the maximum";
        EXPECT_GE(ImageAt().x, tutorial->minX - 1e-3f);
        EXPECT_LE(ImageAt().x, tutorial->maxX + 1e-3f);
    }
}

TEST_F(TutorialTest, HandedNoTargetThePointerRemovesItself) {
    struct Case {
        std::string name;
        bool gone;
    };
    for (const Case& c :
         {Case{"a live target", false}, Case{"a target being destroyed", true}, Case{"none", true}}) {
        SCOPED_TRACE(c.name);
        e.SetScene(std::make_unique<engine::Scene>(&e));
        MakePointer();
        engine::Ref<engine::ui::Image> image = tutorial->fireImg;
        engine::Ref<engine::SceneObject> marker = edge;
        engine::SceneObject* next = Object("Next");
        Step();
        if (c.name == "none") {
            tutorial->IncreaseCounter(nullptr);
        } else if (c.name == "a live target") {
            tutorial->IncreaseCounter(&next->transform());
        } else {
            next->AddComponent<HandsItselfOverWhenDestroyed>()->tutorial = tutorial;
            scene().DestroyImmediate(next);
        }
        Step();
        EXPECT_EQ(!tutorial, c.gone);
        EXPECT_EQ(!image, c.gone) << "the image and its markers go with it";
        EXPECT_EQ(!marker, c.gone);
    }
}

}  // namespace
