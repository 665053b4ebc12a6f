// A label that counts: a whole number set over another is drawn rising or falling to it over real
// time, while its text is the new number at once; other texts, the first number set and a label that
// does not count change at once.

#include <gtest/gtest.h>

#include <string>

#include "UiTestScene.h"
#include "engine/ui/Label.h"

using engine::ui::Label;

namespace {

class LabelCountTest : public UiTestScene {
  protected:
    // Frames of 0.02 s; the engine's real clock follows the frame time in fixed-step runs.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / 0.02f + 0.5f); ++i)
            e.Tick(0.02f);
    }
};

}  // namespace

TEST_F(LabelCountTest, AWholeNumberCountsToTheNewOneOverItsSeconds) {
    Label* money = Add<Label>("Money", {1, 0}, {1, 0}, {0, 0}, {200, 80});
    money->countSeconds = 1;
    money->text = "0";  // the content's stand-in
    money->SetText("700");
    EXPECT_FALSE(money->counting()) << "the first number set replaces the stand-in";
    EXPECT_EQ(money->Shown(), "700");

    money->SetText("1200");
    EXPECT_EQ(money->text, "1200") << "the text is the new amount at once";
    EXPECT_TRUE(money->counting());
    EXPECT_EQ(money->Shown(), "700");
    Seconds(0.5f);  // eased: three quarters of the way at half the time
    EXPECT_EQ(money->Shown(), "1075");
    Seconds(0.5f);
    EXPECT_FALSE(money->counting());
    EXPECT_EQ(money->Shown(), "1200");

    // Down as well, and a new number while counting starts from what is shown.
    money->SetText("200");
    Seconds(0.5f);
    EXPECT_EQ(money->Shown(), "450");
    money->SetText("450");
    EXPECT_FALSE(money->counting()) << "already showing it";
    money->SetText("1450");
    Seconds(0.5f);
    EXPECT_EQ(money->Shown(), "1200");
}

TEST_F(LabelCountTest, OtherTextsAndLabelsThatDoNotCountChangeAtOnce) {
    struct Case {
        const char* name;
        float countSeconds;
        std::string before, after;
    };
    const Case cases[] = {
        {"not counting", 0, "100", "600"},    {"to a text", 1, "100", "LEVEL"},
        {"from a text", 1, "--", "600"},      {"a time", 1, "01:30", "01:29"},
        {"the same number", 1, "600", "600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* l = Add<Label>(c.name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80});
        l->countSeconds = c.countSeconds;
        l->SetText(c.before);
        l->SetText(c.after);
        EXPECT_FALSE(l->counting());
        EXPECT_EQ(l->Shown(), c.after);
    }
}
