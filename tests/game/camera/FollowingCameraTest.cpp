// The follow camera: per-frame smoothing and the finish shot on the level's win.

#include <gtest/gtest.h>

#include "game/camera/FollowingCamera.h"
#include "game/hazards/Fire.h"
#include "game/level/Level.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector3;

// The fixture sets only the target and the offset. Tests add the level and the finish model where
// they need them, so the smoothing test runs without either.
class FollowingCameraTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        finish.parameters = {{"Finish", engine::AnimatorParameterType::Bool, false, 0}};
        target = Object("FireEngine", Vector3(10, 0, 0));
        camera = Object("Camera")->AddComponent<FollowingCamera>();
        camera->target = &target->transform();
        camera->offset = Vector3(0, 5, -4);
    }

    // The finish model: first child "Crew" holding a base (child 0) and six hidden figures.
    engine::Animator* MakeFinishModel() {
        // Child order matters here: the crew is looked up as child 0 of the model, and its figures
        // start at child 1, after the base. "Body" must therefore be added after "Crew".
        engine::SceneObject* model = Object("FinishEngine");
        auto* animator = model->AddComponent<engine::Animator>();
        animator->controller = &finish;
        engine::SceneObject* crew = Object("Crew", Vector3(0), &model->transform());
        Object("Base", Vector3(0), &crew->transform());
        for (int i = 1; i <= 6; ++i)
            Object("Figure", Vector3(0), &crew->transform())->SetActive(false);
        Object("Body", Vector3(0), &model->transform());
        return animator;
    }
    static std::vector<bool> FiguresShown(engine::Animator* model) {
        std::vector<bool> shown;
        engine::Transform* crew = model->transform().GetChild(0);
        // Starts at 1 to skip the base, so entry 0 of the result is the first figure.
        for (int i = 1; i < crew->childCount(); ++i)
            shown.push_back(crew->GetChild(i)->object().activeSelf());
        return shown;
    }

    // Lives in the fixture because the animator keeps only a pointer to it.
    engine::AnimatorController finish;
    engine::SceneObject* target = nullptr;
    FollowingCamera* camera = nullptr;
};

// The share is held between 0 and 1: 2.5 lands on the goal without overshooting, -1 does not back
// away, and 0.5 goes from the origin to (5, 2.5, -2).
TEST_F(FollowingCameraTest, SmoothingMovesAShareOfTheWayEachFrame) {
    struct Case {
        float smoothSpeed;
        Vector3 afterOneFrame;
    };
    // From the origin towards (10, 5, -4).
    const Case cases[] = {
        {1, {10, 5, -4}}, {2.5f, {10, 5, -4}}, {0.5f, {5, 2.5f, -2}}, {0, {0, 0, 0}}, {-1, {0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smoothSpeed);
        // Back to the origin for each case, since the previous step has moved the camera.
        camera->transform().SetPosition(Vector3(0));
        camera->smoothSpeed = c.smoothSpeed;
        Step();
        EXPECT_EQ(camera->desiredPosition, Vector3(10, 5, -4));
        EXPECT_EQ(camera->transform().position(), c.afterOneFrame);
        EXPECT_EQ(camera->smoothedPosition, c.afterOneFrame);
    }
}

TEST_F(FollowingCameraTest, TheWinJumpsToTheFinishShotShowingTheStoredCrew) {
    Store(2, 0, 3);
    Level* level = Object("Level")->AddComponent<Level>();
    level->fires.push_back(Object("Fire")->AddComponent<Fire>());
    camera->lvl = level;
    camera->fireEngineAnimator = MakeFinishModel();
    camera->fireEnginePosition = Vector3(1, 2, 3);
    camera->fireEngineRotation = Vector3(30, 45, 0);
    camera->smoothSpeed = 1;
    Step();
    EXPECT_FALSE(camera->anim);
    // Two firemen bought during the level count for the shot.
    Store(2, 0, 5);
    // Stored after the camera has already run a frame, so a crew size remembered from the start
    // would show three figures instead of five.
    level->EndLevel();
    Step();
    EXPECT_TRUE(camera->anim);
    EXPECT_TRUE(camera->fireEngineAnimator->GetBool("Finish"));
    EXPECT_EQ(FiguresShown(camera->fireEngineAnimator),
              (std::vector<bool>{true, true, true, true, true, false}));
    // The base is no crew member and has to stay visible whatever the crew size.
    EXPECT_TRUE(camera->fireEngineAnimator->transform().GetChild(0)->GetChild(0)->object().activeSelf());
    // The shot holds while the engine drives on.
    target->transform().SetPosition(Vector3(50, 0, 0));
    // With smoothSpeed 1 a camera still following would be at (50, 5, -4) after a single frame, so
    // ten frames leave no doubt that the shot holds.
    Step(10);
    EXPECT_EQ(camera->transform().position(), Vector3(1, 2, 3));
    EXPECT_LT(
        engine::math::Angle(camera->transform().rotation(), engine::math::FromEuler(Vector3(30, 45, 0))),
        1e-3f);
}

// Nine firemen are stored but the model has six figures, so the count must stop at the figures
// there are. FollowFireEngine is called directly, which sets up the shot without a level or a
// step.
TEST_F(FollowingCameraTest, ACrewLargerThanTheModelShowsEveryFigure) {
    Store(1, 0, 9);
    camera->fireEngineAnimator = MakeFinishModel();
    camera->FollowFireEngine();
    EXPECT_EQ(FiguresShown(camera->fireEngineAnimator), std::vector<bool>(6, true));
}

}  // namespace
