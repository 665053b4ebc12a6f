// The target markers: a badge over each target on screen, the zone and the nearest others at the
// edge pointing their way, fading when reached, clear of the HUD and the stick in both orientations,
// and hidden while the tutorial pointer leads.

#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/controls/OnScreenJoystick.h"
#include "game/crew/CharacterController.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Fire.h"
#include "game/hazards/Grab.h"
#include "game/hazards/HostageController.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "game/screens/TargetMarkers.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector2;
using engine::Vector3;
using Kind = TargetMarkers::Kind;

// A camera 10 m above the fire engine at the origin looking straight down: screen right is world +X
// and screen up world +Z. The markers on a canvas laid out for 1080 x 1920 (half a pixel a unit on
// both screens here), with a HUD panel in the top-left corner and the stick at its rest place.
class TargetMarkersTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        engine::Screen::SetSize(540, 960);
        Build();
    }
    void Build() {
        engine::SceneObject* eye = Object("Camera", Vector3(0, 10, 0));
        eye->transform().SetEuler(Vector3(90, 0, 0));
        camera = eye->AddComponent<engine::render::Camera>();
        camera->fieldOfView = 60;
        level = Object("Level")->AddComponent<Level>();
        level->followedObject = MakeEngine(1);
        zone = &Object("Safe Zone", Vector3(2, 0, -2.5f))->transform();

        engine::SceneObject* screen = Object("Screens");
        screen->AddComponent<engine::ui::Canvas>()->referenceResolution = Vector2(1080, 1920);
        hud = Object("Tasks", Vector3(0), &screen->transform())->AddComponent<engine::ui::Widget>();
        hud->anchorMin = hud->anchorMax = hud->pivot = {0, 0};
        hud->position = {30, 150};
        hud->size = {240, 300};
        stick = Object("Joystick", Vector3(0), &screen->transform())->AddComponent<OnScreenJoystick>();
        markers = Object("Markers", Vector3(0), &screen->transform())->AddComponent<TargetMarkers>();
        markers->anchorMin = {0, 0};
        markers->anchorMax = {1, 1};
        markers->size = {0, 0};
        markers->level = level;
        markers->safeZone = zone;
        markers->stick = stick;
        markers->avoid = {hud};
        markers->edgeCount = 2;
        markers->badgeSize = 100;  // 25 pixels of radius
        markers->edgeMargin = 24;
    }
    void TearDown() override {
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
        GameSceneTest::TearDown();
    }
    Fire* AddFire(Vector3 at) {
        Fire* f = Object("Fire", at)->AddComponent<Fire>();
        level->fires.push_back(f);
        return f;
    }
    HostageController* AddHostage(Vector3 at) {
        HostageController* h = Object("Hostage", at)->AddComponent<HostageController>();
        level->hostages.push_back(h);
        return h;
    }
    Cat* AddCat(Vector3 at) {
        Cat* c = Object("Cat", at)->AddComponent<Cat>();
        level->cats.push_back(c);
        return c;
    }
    const TargetMarkers::Marker* MarkerOf(const engine::Component* target) const {
        for (const auto& m : markers->markers())
            if (m.target.Get() == &target->transform()) return &m;
        return nullptr;
    }
    const TargetMarkers::Marker* MarkerOf(const engine::Transform* target) const {
        for (const auto& m : markers->markers())
            if (m.target.Get() == target) return &m;
        return nullptr;
    }
    // The target's point on screen, pixels from the top left.
    Vector2 OnScreen(Vector3 world) const {
        const Vector3 s = camera->WorldToScreen(world + Vector3(0, markers->lift, 0));
        return {s.x, float(engine::Screen::height()) - s.y};
    }
    // Every badge lies whole on screen, clear of the HUD and of the stick.
    void ExpectClear(const std::string& state) const {
        const float r = markers->BadgeRadius();
        const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
        for (const auto& m : markers->markers()) {
            if (!m.wanted) continue;
            EXPECT_GE(m.at.x - r, 0) << state;
            EXPECT_GE(m.at.y - r, 0) << state;
            EXPECT_LE(m.at.x + r, w) << state;
            EXPECT_LE(m.at.y + r, h) << state;
            for (const engine::gui::Rect& b : markers->Blocked())
                EXPECT_FALSE(b.Contains(m.at)) << state << ": a badge at " << m.at.x << ", " << m.at.y;
        }
    }

    engine::render::Camera* camera = nullptr;
    Level* level = nullptr;
    engine::Transform* zone = nullptr;
    engine::ui::Widget* hud = nullptr;
    OnScreenJoystick* stick = nullptr;
    TargetMarkers* markers = nullptr;
};

}  // namespace

TEST_F(TargetMarkersTest, TargetsOnScreenGetABadgeOverThemAndTheNearestOthersOneAtTheEdge) {
    Fire* near = AddFire({1, 0, 1});                 // on screen
    Fire* right = AddFire({20, 0, 0});               // off to the right, 20 m away
    HostageController* up = AddHostage({0, 0, 25});  // off the top, 25 m
    Cat* down = AddCat({0, 0, -32});                 // off the bottom, 32 m: the third nearest
    Fire* far = AddFire({-40, 0, 0});                // the farthest
    for (auto [w, h] : {std::pair{540, 960}, std::pair{960, 540}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        engine::Screen::SetSize(w, h);
        markers->object().SetActive(false);  // from nothing shown
        markers->object().SetActive(true);
        Step();
        const float r = markers->BadgeRadius();
        EXPECT_FLOAT_EQ(r, 25);

        const auto* over = MarkerOf(near);
        ASSERT_NE(over, nullptr);
        EXPECT_FALSE(over->edge);
        const Vector2 point = OnScreen({1, 0, 1});
        EXPECT_NEAR(over->at.x, point.x, 1e-3f);
        EXPECT_NEAR(over->at.y, point.y - r * 1.45f, 1e-3f) << "the arrow's tip on the target";
        EXPECT_EQ(over->pointing, Vector2(0, 1));
        EXPECT_FLOAT_EQ(over->alpha, 0.05f) << "fading in: one frame of 0.02 s of 0.4";

        // The two nearest off screen, pointing their way; not the others.
        struct Edge {
            const engine::Component* target;
            Vector2 way;
        };
        for (const Edge& e : {Edge{right, {1, 0}}, Edge{up, {0, -1}}}) {
            const auto* m = MarkerOf(e.target);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->edge);
            EXPECT_GT(glm::dot(m->pointing, e.way), 0.95f);
        }
        EXPECT_GT(MarkerOf(right)->at.x, float(w) - 2 * r - 24) << "at the right edge";
        EXPECT_LT(MarkerOf(up)->at.y, 2 * r + 24) << "at the top edge";
        EXPECT_EQ(MarkerOf(down), nullptr);
        EXPECT_EQ(MarkerOf(far), nullptr);
        EXPECT_EQ(MarkerOf(zone), nullptr) << "no one to bring in";
        ExpectClear("start");
        Step(20);
        EXPECT_FLOAT_EQ(MarkerOf(near)->alpha, 1);
    }
}

TEST_F(TargetMarkersTest, AReachedTargetFadesWhereItWasAndTheZoneShowsWhileSomeoneIsBroughtIn) {
    Fire* fire = AddFire({1, 0, 1});
    HostageController* hostage = AddHostage({-1, 0, 2});
    Cat* cat = AddCat({1.5f, 0, -1});
    Step(25);
    for (const engine::Component* t :
         {static_cast<engine::Component*>(fire), static_cast<engine::Component*>(hostage),
          static_cast<engine::Component*>(cat)})
        ASSERT_TRUE(MarkerOf(t) && MarkerOf(t)->alpha == 1);
    EXPECT_EQ(MarkerOf(zone), nullptr);

    struct Case {
        const char* name;
        std::function<void()> reach;
        const engine::Component* target;
        bool zoneShows;
    };
    engine::SceneObject* fireman = Object("Fireman", Vector3(-1, 0, 1.8f));
    auto* controller = fireman->AddComponent<CharacterController>();
    const Case cases[] = {
        {"the crew on the fire", [&] { fire->dummies.push_back(controller); }, fire, false},
        {"the hostage bumped", [&] { hostage->target = &fireman->transform(); }, hostage, true},
        {"the cat picked up", [&] { cat->object().SetLayer(Grab::kCarriedLayer); }, cat, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector2 was = MarkerOf(c.target)->at;
        c.reach();
        Step();
        const auto* m = MarkerOf(c.target);
        ASSERT_NE(m, nullptr) << "still fading";
        EXPECT_FALSE(m->wanted);
        EXPECT_FLOAT_EQ(m->alpha, 0.95f);
        EXPECT_EQ(m->at, was);
        Step(20);
        EXPECT_EQ(MarkerOf(c.target), nullptr) << "gone after 0.4 s";
        EXPECT_EQ(MarkerOf(zone) != nullptr, c.zoneShows);
    }
    ASSERT_NE(MarkerOf(zone), nullptr);
    EXPECT_FALSE(MarkerOf(zone)->edge) << "the zone is on screen";
    // Everyone brought in: the zone's badge fades too.
    hostage->saved = true;
    level->cats.clear();
    Step();
    EXPECT_FALSE(MarkerOf(zone)->wanted);
}

TEST_F(TargetMarkersTest, BadgesKeepClearOfTheHudAndTheStickAndPointAtATargetUnderThem) {
    markers->edgeCount = 50;
    for (auto [w, h] : {std::pair{540, 960}, std::pair{960, 540}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        engine::Screen::SetSize(w, h);
        // Under the HUD panel and on the stick's place, found by the screen points they project to.
        const Vector3 underHud = camera->ScreenToWorld({70, float(h) - 140, 10});
        const Vector2 rest = stick->BaseCentre();
        const Vector3 onStick = camera->ScreenToWorld({rest.x, float(h) - rest.y, 10});
        HostageController* hidden = AddHostage(underHud - Vector3(0, markers->lift, 0));
        Cat* stickCat = AddCat(onStick - Vector3(0, markers->lift, 0));
        // And a ring of targets all round, near and far.
        for (int i = 0; i < 16; ++i) {
            const float a = float(i) * 0.3927f;
            AddFire({std::cos(a) * (6.0f + float(i)), 0, std::sin(a) * (6.0f + float(i))});
        }
        Step();
        ExpectClear("a ring of targets");
        const auto* m = MarkerOf(hidden);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->edge) << "moved off the HUD";
        const Vector2 target = OnScreen(hidden->transform().position());
        EXPECT_GT(glm::dot(m->pointing, glm::normalize(target - m->at)), 0.99f) << "pointing at it";
        ASSERT_NE(MarkerOf(stickCat), nullptr);
        EXPECT_TRUE(MarkerOf(stickCat)->edge);
        // The next orientation's targets of their own.
        level->fires.clear();
        level->hostages.clear();
        level->cats.clear();
    }
}

TEST_F(TargetMarkersTest, NothingShowsWhileTheTutorialPointerLeads) {
    AddFire({1, 0, 1});
    level->tutorial = Object("Tutorial")->AddComponent<Tutorial>();
    Step(5);
    EXPECT_TRUE(markers->markers().empty());
    scene().Destroy(&level->tutorial->object());  // it removes itself once everything is shown
    Step(2);
    EXPECT_EQ(markers->markers().size(), 1u);
}
