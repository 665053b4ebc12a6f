// The shop buttons: the level and price shown, and availability judged against the stored money,
// after a purchase as the stored money less one price.

#include <gtest/gtest.h>

#include "ScreensTest.h"
#include "game/crew/Firemen.h"
#include "game/screens/ButtonShopContainer.h"

using namespace firebrigade;

namespace {

// Builds shop buttons in code, stores a save with a chosen amount of gold, and steps the scene so
// that the buttons pick it up before their labels and their locked and unlocked objects are
// checked. A press is replayed in two halves, Add on the button first and the purchase second,
// because Add judges by the gold as it stands before the price is taken. With 999 stored, Add
// therefore locks the buttons in its list, although 999 still covers one price of 500.
class ShopButtonTest : public ScreensTest {
  protected:
    // The flag picks which stored level the button shows: after Store(1, gold, 3, 2) a button made
    // with true shows 3 and one made with false shows 2. buttonsToLock stays empty here, because a
    // test can fill it only once all the buttons it names exist.
    ButtonShopContainer* MakeShopButton(const std::string& name, bool fireMen) {
        engine::SceneObject* o = Object(name);
        auto* b = o->AddComponent<ButtonShopContainer>();
        b->fireMen = fireMen;
        b->countText =
            Object("Count", engine::Vector3(0), &o->transform())->AddComponent<engine::ui::Label>();
        b->priceText =
            Object("Price", engine::Vector3(0), &o->transform())->AddComponent<engine::ui::Label>();
        b->locked = Object("Locked", engine::Vector3(0), &o->transform());
        b->unlocked = Object("Unlocked", engine::Vector3(0), &o->transform());
        return b;
    }
    // The two looks must be opposites. A mismatch is recorded as a failure without stopping the
    // test, and the answer then rests on the unlocked object alone.
    static bool Available(const ButtonShopContainer* b) {
        EXPECT_NE(b->locked->activeSelf(), b->unlocked->activeSelf()) << "one look at a time";
        return b->unlocked->activeSelf();
    }
};

}  // namespace

TEST_F(ShopButtonTest, TheStartShowsTheStoredLevelsThePriceAndWhetherTheMoneyCoversIt) {
    struct Case {
        int gold;
        bool available;
    };
    // The price is 500, so 499 and 500 sit on either side of the limit: gold equal to the price is
    // enough.
    for (const Case c : {Case{499, false}, Case{500, true}, Case{999, true}}) {
        SCOPED_TRACE(c.gold);
        Store(1, c.gold, 3, 2);
        ButtonShopContainer* crew = MakeShopButton("Crew", true);
        ButtonShopContainer* speed = MakeShopButton("Speed", false);
        Step();
        EXPECT_EQ(Text(crew->countText), "3");
        EXPECT_EQ(Text(speed->countText), "2");
        EXPECT_EQ(Text(crew->priceText), "500");
        EXPECT_EQ(crew->price, 500);
        EXPECT_EQ(Available(crew), c.available);
        EXPECT_EQ(Available(speed), c.available);
        // Removed at once, so that the next case's Step runs with only its own two buttons.
        engine::DestroyImmediate(&crew->object());
        engine::DestroyImmediate(&speed->object());
    }
}

TEST_F(ShopButtonTest, AddJudgesTheButtonsToLockAgainstTheStoredMoneyLessOnePrice) {
    struct Case {
        int gold;
        int countAfter;       // of the button that was pressed
        bool availableAfter;  // of the buttons in its list
        int goldAfter;        // after the purchase that follows Add
    };
    // Add subtracts one price before it judges: 999 leaves 499, which locks both buttons, while
    // 1000 leaves exactly 500, which keeps both open. At 499 the press itself is refused and the
    // count stays at 3.
    const Case cases[] = {
        {499, 3, false, 499},  // Add does nothing, the purchase neither
        {999, 4, false, 499},
        {1000, 4, true, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        Store(1, c.gold, 3, 0);
        ButtonShopContainer* crew = MakeShopButton("Crew", true);
        ButtonShopContainer* speed = MakeShopButton("Speed", false);
        // The pressed button is in its own list, so one Add judges it again together with the
        // other upgrade.
        crew->buttonsToLock = {crew, speed};
        Step();
        crew->Add();
        // Add takes no gold itself. In the 1000 case the 500 left at the end comes from this one
        // subtraction, and in the 499 case the condition leaves the gold untouched.
        if (SaveLoad::Load().currentGold >= 500)
            SaveLoad::IncreaseMoney(-500);  // the purchase, as Level does it
        EXPECT_EQ(crew->count, c.countAfter);
        EXPECT_EQ(Text(crew->countText), std::to_string(c.countAfter));
        EXPECT_EQ(Available(crew), c.availableAfter);
        EXPECT_EQ(Available(speed), c.availableAfter);
        EXPECT_EQ(SaveLoad::Load().currentGold, c.goldAfter);
        engine::DestroyImmediate(&crew->object());
        engine::DestroyImmediate(&speed->object());
    }
}

TEST_F(ShopButtonTest, TheFiremanButtonCountsUpOnlyWhenTheLevelBuysTheFireman) {
    struct Case {
        const char* what;
        int storedCrew;
        bool spawnerCanMakeOne;
        int shownAfter;  // the button's count after Add and the purchase, as a press runs them
        bool bought;
    };
    // A purchase moves the shown count, the stored crew and the gold together: from 3 firemen and
    // 1000 gold to 4 and 500. A refusal leaves all three as they were, whether the crew is full or
    // there is no fireman to copy.
    const Case cases[] = {
        {"a crew of three", 3, true, 4, true},
        {"one below the most a level holds", Firemen::kMaxCrew - 1, true, Firemen::kMaxCrew, true},
        {"a full crew", Firemen::kMaxCrew, true, Firemen::kMaxCrew, false},
        {"a spawner without a fireman to copy", 3, false, 3, false},
    };
    engine::Scene templates(nullptr, "Templates");  // as the content store keeps them: never running
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new scene, so the level, crew and buttons of the previous one cannot
        // take part. The templates scene is declared outside the loop and lives through these
        // replacements.
        e.SetScene(std::make_unique<engine::Scene>(&e));
        Store(1, 1000, c.storedCrew, 0);
        auto* level = Object("Level")->AddComponent<Level>();
        level->followedObject = MakeEngine(1);
        level->firemen = Object("Crew")->AddComponent<Firemen>();
        level->firemen->spawnPoint.push_back(&Object("Spawn", engine::Vector3(0, 0, 20))->transform());
        // The substitute is an ordinary object, so the template is set in every case and only its
        // missing fireman makes the purchase fail.
        engine::SceneObject* fireman =
            c.spawnerCanMakeOne ? MakeFireman(templates) : templates.CreateObject("Not a fireman");
        level->firemen->template_ = &fireman->transform();
        ButtonShopContainer* crew = MakeShopButton("Crew", true);
        ButtonShopContainer* speed = MakeShopButton("Speed", false);
        crew->buttonsToLock = {crew, speed};
        Step();
        crew->Add();
        // The count is checked only after this call, since the outcome of the press depends on
        // whether the level manages to add the fireman.
        level->AddFireMan();
        EXPECT_EQ(SaveLoad::Load().currentFiremen, c.bought ? c.storedCrew + 1 : c.storedCrew);
        EXPECT_EQ(crew->count, c.shownAfter);
        EXPECT_EQ(Text(crew->countText), std::to_string(c.shownAfter));
        EXPECT_EQ(SaveLoad::Load().currentGold, c.bought ? 500 : 1000);
        EXPECT_TRUE(Available(speed)) << "500 or 1000 left: the other upgrade can still be bought";
        // Replacing the running scene does not clear the templates scene, so the template is
        // removed by hand.
        templates.DestroyImmediate(fireman);
    }
}
