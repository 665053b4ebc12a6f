// The framing for the way the phone is held: which set of values the follow camera gets on an upright
// and a landscape screen, the menu shot before play, turning the phone in play and after the win.

#include <gtest/gtest.h>

#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraFraming.h"
#include "game/camera/FollowingCamera.h"
#include "game/hazards/Fire.h"
#include "game/level/Level.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

void ExpectNear(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

class CameraFramingTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        target = Object("FireEngine", Vector3(10, 0, 0));
        menu = Object("Menu");
        level = Object("Level")->AddComponent<Level>();
        level->fires.push_back(Object("Fire")->AddComponent<Fire>());
    }
    // A camera with its follow and its framing, placed far from any shot.
    void MakeCamera() {
        engine::SceneObject* c = Object("Camera", Vector3(-50, -50, -50));
        lens = c->AddComponent<engine::render::Camera>();
        follow = c->AddComponent<FollowingCamera>();
        follow->target = &target->transform();
        follow->lvl = level;
        follow->smoothSpeed = 0.5f;
        framing = c->AddComponent<CameraFraming>();
        framing->follow = follow;
        framing->lens = lens;
        framing->menu = menu;
        framing->portraitOffset = {-2, 5, 0};
        framing->portraitMenuOffset = {-4, 10, 0};
        framing->portraitRotation = {60, 90, 0};
        framing->portraitFieldOfView = 58;
        framing->portraitFinishPosition = {26, 2, 0};
        framing->portraitFinishRotation = {20, 90, 0};
        framing->landscapeOffset = {-1.9f, 2.1f, 0};
        framing->landscapeMenuOffset = {-3, 3.3f, 0.5f};
        framing->landscapeRotation = {45, 90, 0};
        framing->landscapeFieldOfView = 50;
        framing->landscapeFinishPosition = {26.2f, 1.3f, -1};
        framing->landscapeFinishRotation = {14, 80, 0};
    }
    void TearDown() override {
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
        GameSceneTest::TearDown();
    }
    float AngleTo(const Vector3& euler) const {
        return engine::math::Angle(follow->transform().rotation(), engine::math::FromEuler(euler));
    }

    engine::SceneObject* target = nullptr;
    engine::SceneObject* menu = nullptr;
    Level* level = nullptr;
    engine::render::Camera* lens = nullptr;
    FollowingCamera* follow = nullptr;
    CameraFraming* framing = nullptr;
};

}  // namespace

TEST_F(CameraFramingTest, EachOrientationGetsItsOwnShotsAndTheMenuShotGivesWayToPlay) {
    struct Case {
        const char* name;
        int w, h;
        Vector3 offset, menuOffset, rotation;
        float fieldOfView;
        Vector3 finishPosition;
    };
    const Case cases[] = {
        {"portrait", 540, 960, {-2, 5, 0}, {-4, 10, 0}, {60, 90, 0}, 58, {26, 2, 0}},
        {"landscape", 960, 540, {-1.9f, 2.1f, 0}, {-3, 3.3f, 0.5f}, {45, 90, 0}, 50, {26.2f, 1.3f, -1}},
        {"square: portrait", 700, 700, {-2, 5, 0}, {-4, 10, 0}, {60, 90, 0}, 58, {26, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Screen::SetSize(c.w, c.h);
        menu->SetActive(true);
        MakeCamera();  // a camera of its own for each: the framing applies on its first frame
        Step();
        EXPECT_TRUE(framing->applied());
        ExpectNear(follow->offset, c.menuOffset);
        // The menu opens on its shot, not sliding into it from where the scene put the camera.
        ExpectNear(follow->transform().position(), Vector3(10, 0, 0) + c.menuOffset);
        EXPECT_LT(AngleTo(c.rotation), 1e-3f);
        EXPECT_FLOAT_EQ(lens->fieldOfView, c.fieldOfView);
        ExpectNear(follow->fireEnginePosition, c.finishPosition);

        menu->SetActive(false);  // play: the follow camera smooths down to the play offset
        Step();
        ExpectNear(follow->offset, c.offset);
        ExpectNear(follow->transform().position(), Vector3(10, 0, 0) + (c.menuOffset + c.offset) * 0.5f);
        Step(30);
        ExpectNear(follow->transform().position(), Vector3(10, 0, 0) + c.offset);
        EXPECT_LT(AngleTo(c.rotation), 1e-3f) << "the follow never turns the camera";
    }
}

TEST_F(CameraFramingTest, TurningThePhoneReframesThePlayAndTheFinishShot) {
    engine::Screen::SetSize(540, 960);
    MakeCamera();
    menu->SetActive(false);
    Step(40);
    ExpectNear(follow->transform().position(), Vector3(8, 5, 0));

    engine::Screen::SetSize(960, 540);
    Step();
    EXPECT_EQ(framing->orientation(), CameraFraming::Orientation::Landscape);
    EXPECT_LT(AngleTo({45, 90, 0}), 1e-3f);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 50);
    // In play the camera is not put anywhere: it follows over to the new offset.
    ExpectNear(follow->transform().position(), (Vector3(8, 5, 0) + Vector3(8.1f, 2.1f, 0)) * 0.5f);

    level->EndLevel();
    Step();
    ASSERT_TRUE(follow->anim);
    ExpectNear(follow->transform().position(), Vector3(26.2f, 1.3f, -1));
    EXPECT_LT(AngleTo({14, 80, 0}), 1e-3f);
    engine::Screen::SetSize(540, 960);
    Step();
    ExpectNear(follow->transform().position(), Vector3(26, 2, 0));
    EXPECT_LT(AngleTo({20, 90, 0}), 1e-3f);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 58);
    target->transform().SetPosition(Vector3(40, 0, 0));
    Step(5);
    ExpectNear(follow->transform().position(), Vector3(26, 2, 0));  // the finish shot holds
}
