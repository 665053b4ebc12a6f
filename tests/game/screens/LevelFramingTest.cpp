// How every shipped level looks held upright (540 x 960) and on its side (960 x 540): in the menu the
// fire engine shows between the menu's controls, in play it shows clear of the HUD and the stick,
// and at the win the finish engine stands whole on screen beside the success panel. On the tutorial
// level the pointer shows its arrow over each of its targets, seen from where the engine stands when
// that target comes up.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Widget.h"
#include "game/Registration.h"
#include "game/camera/FollowingCamera.h"
#include "game/controls/OnScreenJoystick.h"
#include "game/crew/FollowedObject.h"
#include "game/flow/SaveLoad.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "game/screens/UI.h"
#include "tests/engine/core/TempFolder.h"

using namespace firebrigade;

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::gui::Rect;

struct FramingCase {
    int level;
    int width, height;
};

std::string Name(const testing::TestParamInfo<FramingCase>& info) {
    return "Level" + std::to_string(info.param.level) +
           (info.param.width < info.param.height ? "Upright" : "OnItsSide");
}

class LevelFramingTest : public testing::TestWithParam<FramingCase> {
  protected:
    void SetUp() override {
        RegisterGameTypes();
        engine::Application::SetDataFolder(folder.Path());
        ASSERT_TRUE(engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>()));
        engine::Screen::SetSize(GetParam().width, GetParam().height);
        SaveLoad::Save(GetParam().level, 0, 3, 0, 1);
        runner.frameTime = 0.02f;
        runner.LoadSceneFile("scenes/level" + std::to_string(GetParam().level) + ".json");
        runner.Step();
        level = runner.scene().FindComponent<Level>();
        ui = runner.scene().FindComponent<UI>(true);
        camera = runner.scene().FindComponent<FollowingCamera>();
        ASSERT_TRUE(level && ui && camera && engine::render::Camera::main());
    }
    void TearDown() override {
        runner.scene().Unload();
        engine::AudioSystem::Close();
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
    }
    // A world point on screen, pixels from the top left.
    static Vector2 OnScreen(Vector3 world) {
        const Vector3 s = engine::render::Camera::main()->WorldToScreen(world);
        EXPECT_GT(s.z, 0) << "in front of the camera";
        return {s.x, float(engine::Screen::height()) - s.y};
    }
    Rect RectOf(const std::string& path) {
        engine::SceneObject* o = runner.scene().Find("Screens/" + path);
        EXPECT_NE(o, nullptr) << path;
        const auto* w = o ? o->Find<engine::ui::Widget>() : nullptr;
        return w ? w->ScreenRect() : Rect{};
    }
    // Each point lies on screen, `margin` pixels in, and under none of the widgets.
    void ExpectSeen(const std::vector<Vector3>& points, const std::vector<std::string>& widgets, float margin,
                    const std::string& what) {
        const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
        for (const Vector3& world : points) {
            const Vector2 p = OnScreen(world);
            EXPECT_TRUE(p.x >= margin && p.y >= margin && p.x <= w - margin && p.y <= h - margin)
                << what << ": on screen at " << p.x << ", " << p.y;
            for (const std::string& path : widgets)
                EXPECT_FALSE(RectOf(path).Contains(p))
                    << what << " at " << p.x << ", " << p.y << " under " << path;
        }
    }
    Vector3 EnginePosition() const { return level->followedObject->transform().position(); }

    testing_support::TempFolder folder;
    engine::content::HeadlessRunner runner;
    Level* level = nullptr;
    UI* ui = nullptr;
    FollowingCamera* camera = nullptr;
};

const std::vector<std::string> kTopBar = {"Top Bar/Level Badge", "Top Bar/Money"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_P(LevelFramingTest, TheEngineShowsInTheMenuAndInPlayAndTheFinishBesideThePanel) {
    // The menu opens on its shot: the engine between the title and the controls.
    const Vector3 engine = EnginePosition();
    ExpectSeen({engine, engine + Vector3(0, 0.3f, 0)},
               With({"Menu/Title", "Menu/Play Button", "Menu/Shop/Crew Button", "Menu/Shop/Hose Button",
                     "Menu/Volume"},
                    kTopBar),
               20, "the engine in the menu");

    // Play: the camera comes down to the play shot; the engine clear of the HUD and the stick.
    ui->SwitchToIngame(true);
    runner.Step(150);
    ExpectSeen({EnginePosition()}, With({"In Game/Timer Panel", "In Game/Tasks"}, kTopBar), 40,
               "the engine in play");
    const auto* stick = runner.scene().FindComponent<OnScreenJoystick>();
    ASSERT_NE(stick, nullptr);
    const float apart = glm::length(OnScreen(EnginePosition()) - stick->BaseCentre());
    EXPECT_GT(apart, stick->radius * (1 + OnScreenJoystick::kKnobShare)) << "the engine clear of the stick";

    // The win: the finish engine whole on screen, beside or above the panel, not under it.
    level->EndLevel();
    runner.Step(2);
    ASSERT_TRUE(camera->anim);
    ASSERT_TRUE(ui->finishSuccessScreen->activeSelf());
    ASSERT_NE(camera->fireEngineAnimator.Get(), nullptr);
    const Vector3 finish = camera->fireEngineAnimator->transform().position();
    // Its wheels at both ends, its cab top and the raised ladder's height.
    ExpectSeen({finish + Vector3(0, 0.1f, -0.75f), finish + Vector3(0, 0.1f, 0.75f),
                finish + Vector3(0, 0.75f, 0), finish + Vector3(0, 1.1f, 0)},
               With({"Success/Panel"}, kTopBar), 4, "the finish engine");
}

INSTANTIATE_TEST_SUITE_P(EveryLevelBothWays, LevelFramingTest,
                         testing::ValuesIn(std::vector<FramingCase>{{1, 540, 960},
                                                                    {1, 960, 540},
                                                                    {2, 540, 960},
                                                                    {2, 960, 540},
                                                                    {3, 540, 960},
                                                                    {3, 960, 540},
                                                                    {4, 540, 960},
                                                                    {4, 960, 540},
                                                                    {5, 540, 960},
                                                                    {5, 960, 540},
                                                                    {6, 540, 960},
                                                                    {6, 960, 540},
                                                                    {7, 540, 960},
                                                                    {7, 960, 540},
                                                                    {8, 540, 960},
                                                                    {8, 960, 540}}),
                         Name);

// The tutorial's pointer in both orientations: for each of its targets, with the camera where it
// follows the engine to when that target comes up (at the thing done before it), a target the camera
// shows has the arrow over it, not the edge mark below it (as the old band of 300 screen pixels gave
// on a landscape screen); one it does not show (the zone, behind the engine in the house) has the
// edge mark.
class TutorialFramingTest : public LevelFramingTest {};

TEST_P(TutorialFramingTest, ThePointerShowsItsArrowOverEachTargetInView) {
    struct Turn {
        const char* target;  // an object of the scene
        Vector3 engineAt;    // where the engine stands when it comes up
        bool inView;
    };
    const Turn turns[] = {
        {"Fire", {-3.3f, 0, 0}, true},          // the start
        {"Door 0", {-2, 0, 1.3f}, true},        // at the fire
        {"Hostage 1", {-0.8f, 0, 1.1f}, true},  // before the broken door
        {"Safe Zone", {0.2f, 0, 1.1f}, false},  // with the hostages in the house
        {"Safe Zone", {-1.2f, 0, 0.3f}, true},  // out of the house, on the way back
        {"Door 1", {-2.6f, 0, -1.3f}, true},    // on the zone
        {"Cat 1", {-0.8f, 0, -1.1f}, true},     // before the second door
    };
    ui->SwitchToIngame(true);
    runner.Step();
    auto* tutorial = runner.scene().FindComponent<Tutorial>();
    ASSERT_NE(tutorial, nullptr);
    engine::SceneObject* stand = runner.scene().CreateObject("Where the engine stands");
    camera->target = &stand->transform();
    const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
    for (const Turn& t : turns) {
        SCOPED_TRACE(testing::Message() << t.target << " from " << t.engineAt.x << ", " << t.engineAt.z);
        engine::SceneObject* target = runner.scene().Find(t.target);
        ASSERT_NE(target, nullptr);
        stand->transform().SetPosition(t.engineAt);
        tutorial->Initialize(&target->transform());
        runner.Step(150);
        const Vector3 s = engine::render::Camera::main()->WorldToScreen(target->transform().position());
        const bool inView = s.z > 0 && s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h;
        EXPECT_EQ(inView, t.inView) << "seen at " << s.x << ", " << h - s.y;
        EXPECT_EQ(tutorial->outScreen->activeSelf(), inView) << "the arrow over a target in view";
        EXPECT_EQ(tutorial->inScreen->activeSelf(), !inView) << "the edge mark for one out of view";
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, TutorialFramingTest,
                         testing::ValuesIn(std::vector<FramingCase>{{1, 540, 960}, {1, 960, 540}}), Name);
