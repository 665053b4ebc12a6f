#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"

using namespace engine;
using engine::render::Camera;

namespace {

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override { Screen::SetSize(800, 600); }
    void TearDown() override { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); }

    Camera* MakeCamera(const char* name = "Camera") {
        SceneObject* o = engine.scene().CreateObject(name);
        return o->AddComponent<Camera>();
    }
    Engine engine;
};

// tan(30°) is half the height of the view at distance 1 for the default 60° field of view.
const float kHalfHeight = std::tan(30.0f * math::kDeg2Rad);
const float kHalfWidth = kHalfHeight * 800.0f / 600.0f;

}  // namespace

TEST_F(CameraTest, ProjectsPointsAheadBesideAndBehindIntoBottomLeftPixels) {
    Camera* cam = MakeCamera();  // at the origin, looking along +Z
    struct Case {
        const char* what;
        Vector3 world;
        Vector3 screen;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, {400, 300, 10}},
        {"at the right edge", {10 * kHalfWidth, 0, 10}, {800, 300, 10}},
        {"at the top edge", {0, 10 * kHalfHeight, 10}, {400, 600, 10}},
        {"up and to the right",
         {2, 1, 5},
         {400 + 400 * (2.0f / 5) / kHalfWidth, 300 + 300 * (1.0f / 5) / kHalfHeight, 5}},
        {"off screen to the left", {-20, 0, 5}, {400 - 400 * (20.0f / 5) / kHalfWidth, 300, 5}},
        // Behind the camera the perspective division mirrors the point through the centre.
        {"behind, up and to the right",
         {2, 1, -5},
         {400 - 400 * (2.0f / 5) / kHalfWidth, 300 - 300 * (1.0f / 5) / kHalfHeight, -5}},
        {"straight behind", {0, 0, -3}, {400, 300, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 p = cam->WorldToScreen(c.world);
        EXPECT_NEAR(p.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(p.y, c.screen.y, 1e-2f);
        EXPECT_NEAR(p.z, c.screen.z, 1e-4f);
    }
    // In the camera's own plane the result stays finite.
    const Vector3 flat = cam->WorldToScreen({1, 0, 0});
    EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
    EXPECT_FLOAT_EQ(flat.z, 0.0f);
}

TEST_F(CameraTest, FollowsItsTransformAndTheScreenSize) {
    Camera* cam = MakeCamera();
    cam->transform().SetPosition({3, 5, -10});
    cam->transform().LookAt(Vector3(3, 0, 0));
    const Vector3 target = cam->WorldToScreen({3, 0, 0});
    EXPECT_NEAR(target.x, 400, 1e-2f);
    EXPECT_NEAR(target.y, 300, 1e-2f);
    EXPECT_NEAR(target.z, std::sqrt(125.0f), 1e-3f);
    EXPECT_GT(glm::dot(Vector3(3, 0, 0) - cam->transform().position(), cam->forward()), 0);

    // Turned to look along +X: +Y stays up, and -Z is on the right.
    cam->transform().SetPosition({0, 0, 0});
    cam->transform().SetEuler({0, 90, 0});
    EXPECT_NEAR(cam->WorldToScreen({10, 0, 0}).x, 400, 1e-2f);
    EXPECT_GT(cam->WorldToScreen({10, 0, -1}).x, 400);
    EXPECT_GT(cam->WorldToScreen({10, 1, 0}).y, 300);

    // The field of view is vertical: on a narrower screen a point keeps its pixel distance from the
    // centre.
    const float wide = cam->WorldToScreen({10, 0, -1}).x - 400;
    Screen::SetSize(400, 600);
    EXPECT_EQ(Camera::ScreenWidth(), 400);
    EXPECT_EQ(Camera::ScreenHeight(), 600);
    EXPECT_NEAR(cam->WorldToScreen({10, 0, -1}).x - 200, wide, 1e-2f);
}

TEST_F(CameraTest, ScreenToWorldPointUndoesTheProjection) {
    Camera* cam = MakeCamera();
    cam->transform().SetPosition({1, 2, 3});
    cam->transform().SetEuler({20, -40, 0});
    for (const Vector3 world : {Vector3(0, 0, 10), Vector3(-3, 1, 8), Vector3(4, -2, 20)}) {
        const Vector3 screen = cam->WorldToScreen(world);
        ASSERT_GT(screen.z, 0);
        const Vector3 back = cam->ScreenToWorld(screen);
        EXPECT_NEAR(glm::length(back - world), 0, 1e-3f);
    }
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledOneOfTheRunningScene) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    EXPECT_EQ(Camera::main(), first);

    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->SetEnabled(true);  // enabled again, it queues behind the other
    EXPECT_EQ(Camera::main(), second);

    second->object().SetActive(false);
    EXPECT_EQ(Camera::main(), first);
    DestroyImmediate(&first->object());
    EXPECT_EQ(Camera::main(), nullptr);

    // A camera in a scene that is not running (a template, a scene being loaded) is never main.
    Scene loading(&engine, "loading");
    loading.CreateObject("Cam")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);
}
