/*
 * Checks four small parts of the engine core: the random generator, events, log capture and the
 * physics clock. Random and Log hold state shared by the whole process, so the tests seed the
 * generator first and put back the log sink they replace.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using namespace engine;

TEST(Random, FirstValuesForSeedFortyTwoArePinned) {
    // These pin the documented algorithm: a change here changes every generated map.
    Random::Seed(42);
    const uint32_t first[] = {Random::NextUInt(), Random::NextUInt(), Random::NextUInt(), Random::NextUInt()};
    Random::Seed(42);
    EXPECT_EQ(Random::NextUInt(), first[0]);
    Random::Seed(42);
    std::vector<uint32_t> seen(first, first + 4);
    EXPECT_EQ(seen, (std::vector<uint32_t>{2837322924u, 544945897u, 479756282u, 3500138142u}));
    Random::Seed(42);
    EXPECT_FLOAT_EQ(Random::Unit(), 0.660615742f);
    // Unit took the first value, so this draws from the second: 544945897 / 2^32 is about 0.127,
    // and 0.127 * 100 cut to a whole number is 12.
    EXPECT_EQ(Random::Between(0, 100), 12);
}

TEST(Random, RangesStayInsideTheirBounds) {
    Random::Seed(7);
    std::set<int> ints;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Between(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        ints.insert(v);
        const float f = Random::Unit();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(ints.size(), 7u);  // every value turns up
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(Random::Between(5, 5), 5);
    EXPECT_EQ(Random::Between(5, 2), 5);
    // The width of this range, 2^32 - 1, does not fit in an int, yet the upper end must still be
    // left out.
    const int big = Random::Between(INT32_MIN, INT32_MAX);
    EXPECT_LT(big, INT32_MAX);
    const auto state = Random::GetState();
    const float a = Random::Unit();
    Random::SetState(state);
    EXPECT_EQ(Random::Unit(), a);
}

TEST(Event, RaisesHandlersInOrderAndCopesWithChangesWhileRaising) {
    Event e;
    e.Invoke();  // no handlers: nothing happens
    std::vector<int> calls;
    Event::Token second = 0;
    e += [&] { calls.push_back(1); };
    second = e += [&] { calls.push_back(2); };
    e += [&] {
        calls.push_back(3);
        // Handler 2 has already run in this raise. In the second raise the token is stale and
        // removing it again changes nothing; the further handler added then would wait for a third
        // raise.
        e.Remove(second);
        e += [&] { calls.push_back(4); };
    };
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    calls.clear();
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
}

TEST(Log, CaptureSeesLinesAndRestoresTheSink) {
    std::vector<std::string> outer;
    auto previous = Log::SetSink([&](LogLevel, std::string_view t) { outer.emplace_back(t); });
    {
        LogCapture capture;
        Log::Info("unsuccess called");
        Log::Warning("careful");
        EXPECT_EQ(capture.Count("unsuccess called"), 1);
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Lines()[1].level, LogLevel::Warning);
    }
    Log::Error("after");
    Log::SetSink(std::move(previous));
    EXPECT_EQ(outer, (std::vector<std::string>{"after"}));
}

TEST(Time, PhysicsStepsFollowScaledTime) {
    struct Physics : Component {
        int steps = 0;
        float seen = 0;
        void OnPhysicsUpdate() {
            ++steps;
            // Inside a physics update this is the length of the step, whatever the frame took.
            seen = Time::frameSeconds();
        }
    };
    struct Case {
        float scale;
        int frames;
        float frameTime;
        int steps;
    };
    // Three frames of 0.05 s make 0.15 s, which holds 7 whole steps of 0.02 s.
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
