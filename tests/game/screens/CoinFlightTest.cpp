// The coins flying into the money badge: from one widget's middle to another's, one after the other,
// within the flight's time, from where the widgets were when it started.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "game/screens/CoinFlight.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::Vector2;

class CoinFlightTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        engine::Screen::SetSize(540, 960);
        engine::SceneObject* screen = Object("Screens");
        screen->AddComponent<engine::ui::Canvas>()->referenceResolution = Vector2(1080, 1920);
        panel = Pinned("Earned", {0.5f, 0.75f});
        badge = Pinned("Money", {0.9f, 0.05f});
        flight = Object("Flight", engine::Vector3(0), &screen->transform())->AddComponent<CoinFlight>();
        flight->from = panel;
        flight->to = badge;
        flight->coins = 5;
        flight->seconds = 1;  // each coin flies 0.55 s, leaving 0.1125 s after the one before
    }
    void TearDown() override {
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
        GameSceneTest::TearDown();
    }
    engine::ui::Widget* Pinned(const char* name, Vector2 anchor) {
        auto* w = Object(name, engine::Vector3(0), &scene().Find("Screens")->transform())
                      ->AddComponent<engine::ui::Widget>();
        w->anchorMin = w->anchorMax = anchor;
        w->size = {80, 80};
        return w;
    }
    // Which coins are in the air, and where.
    int Flying(Vector2* first = nullptr) const {
        int n = 0;
        for (int i = 0; i < flight->coins; ++i) {
            Vector2 at{0, 0};
            float size = 0;
            if (flight->CoinAt(i, at, size)) {
                if (n == 0 && first) *first = at;
                ++n;
            }
        }
        return n;
    }

    engine::ui::Widget* panel = nullptr;
    engine::ui::Widget* badge = nullptr;
    CoinFlight* flight = nullptr;
};

}  // namespace

TEST_F(CoinFlightTest, CoinsLeaveOneAfterTheOtherAndAllArriveWithinTheFlight) {
    Step();
    EXPECT_FALSE(flight->flying());
    EXPECT_EQ(Flying(), 0) << "nothing before a flight";
    const Vector2 from = panel->ScreenRect().center(), to = badge->ScreenRect().center();
    flight->Play();
    panel->object().SetActive(false);  // the panel's button hides it in the same press

    Vector2 first{-1, -1};
    EXPECT_EQ(Flying(&first), 1) << "the first coin leaves at once";
    EXPECT_NEAR(glm::length(first - from), 0, 1e-3f);
    Step(15);  // 0.3 s: three coins in the air
    EXPECT_EQ(Flying(&first), 3);
    const float along = glm::dot(first - from, glm::normalize(to - from)) / glm::length(to - from);
    EXPECT_GT(along, 0.5f) << "the first coin is past half way";
    EXPECT_LT(along, 1);
    Step(14);  // 0.58 s: the first has arrived
    EXPECT_EQ(Flying(), 4);
    Step(22);  // past 1 s
    EXPECT_FALSE(flight->flying());
    EXPECT_EQ(Flying(), 0) << "all arrived";
    flight->Play();
    EXPECT_TRUE(flight->flying()) << "another flight can follow";
}
