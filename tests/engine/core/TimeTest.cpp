/*
 * Checks that the number of physics updates follows scaled time rather than the number of frames,
 * and that they see the fixed step as their frame time.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

using namespace engine;

TEST(Time, PhysicsStepsFollowScaledTime) {
    struct Physics : Component {
        int steps = 0;
        float seen = 0;
        void OnPhysicsUpdate() {
            ++steps;
            seen = Time::frameSeconds();
        }
    };
    struct Case {
        float scale;
        int frames;
        float frameTime;
        int steps;
    };
    // Doubling the scale turns ten frames of 0.02 s into 0.4 s, or 20 steps; a scale of 0 gives
    // none.
    for (const Case c : {Case{1, 10, 0.02f, 10}, Case{0, 10, 0.02f, 0}, Case{2, 10, 0.02f, 20},
                         Case{1, 10, 0.01f, 5}, Case{1, 3, 0.05f, 7}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " dt " << c.frameTime);
        Engine e;
        auto* p = e.scene().CreateObject("p")->AddComponent<Physics>();
        e.time().timeScale = c.scale;
        e.TickFrames(c.frames, c.frameTime);
        EXPECT_EQ(p->steps, c.steps);
        if (c.steps > 0) {
            EXPECT_FLOAT_EQ(p->seen, 0.02f);
        }
    }
}
