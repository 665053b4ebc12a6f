// Task counters in game and on an end screen: the numbers, the done marks and counting past zero.

#include <gtest/gtest.h>

#include "ScreensTest.h"

using namespace firebrigade;

namespace {

// Checks what a task view shows for a start count and a number of decreases, then that a panel
// passes each kind of task to the right view. LookOf gathers the label's text and the active flags
// into one Look, so each case compares the whole appearance at once.
class TaskPanelTest : public ScreensTest {};

struct Look {
    std::string text;
    bool textShown, tick, cross;
    bool operator==(const Look&) const = default;
};
// GoogleTest uses this to print both looks when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Look& l) {
    return os << "'" << l.text << "' text " << l.textShown << " tick " << l.tick << " cross " << l.cross;
}

// The text is read even while its object is off, so the hidden number of a finished view is
// compared too.
Look LookOf(const TaskView& v) {
    return {v.text->text, v.text->object().activeSelf(), v.tickIcon->activeSelf(), v.crossIcon->activeSelf()};
}

}  // namespace

TEST_F(TaskPanelTest, ViewsCountDownAndStayDoneOnceBelowOne) {
    struct Case {
        bool endScreen;
        int start, decreases;
        Look look;
        int count;
    };
    // An end screen shows the start and the count, so 3 less 1 reads 3/2, and its cross stays
    // until the tick replaces it. The count is not held at zero: a fourth decrease from 3 gives -1
    // and the view stays done.
    const Case cases[] = {
        {false, 3, 0, {"3", true, false, false}, 3},  {false, 3, 1, {"2", true, false, false}, 2},
        {false, 3, 3, {"0", false, true, false}, 0},  {false, 3, 4, {"-1", false, true, false}, -1},
        {false, 0, 0, {"0", false, true, false}, 0},  // a level without that kind of task
        {true, 3, 0, {"3/3", true, false, true}, 3},  {true, 3, 1, {"3/2", true, false, true}, 2},
        {true, 3, 3, {"3/0", false, true, false}, 0}, {true, 3, 4, {"3/-1", false, true, false}, -1},
        {true, 0, 0, {"0/0", false, true, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.endScreen ? "end screen " : "in game ") << c.start << " less " << c.decreases);
        TaskView* v = MakeView("View", c.endScreen, nullptr);
        v->Initialize(c.start);
        for (int i = 0; i < c.decreases; ++i)
            v->Decrease();
        EXPECT_EQ(LookOf(*v), c.look);
        EXPECT_EQ(v->count, c.count);
        EXPECT_EQ(v->initialCount, c.start);
    }
}

TEST_F(TaskPanelTest, APanelHandsEachCountToItsOwnView) {
    TaskPanel* panel = MakePanel("Panel", false);
    // The different starts expose a mix-up: with cats and hostages swapped, the decreases below
    // would end at -1 and 1 instead of 0 and 0.
    panel->Initialize(5, 2, 1);  // fires, cats, hostages
    panel->DecreaseFire();
    panel->DecreaseCats();
    panel->DecreaseCats();
    panel->DecreaseHostages();
    EXPECT_EQ(panel->fire->count, 4);
    EXPECT_EQ(panel->cats->count, 0);
    EXPECT_EQ(panel->hostages->count, 0);
    EXPECT_TRUE(panel->cats->tickIcon->activeSelf());
    EXPECT_FALSE(panel->fire->tickIcon->activeSelf());
}
