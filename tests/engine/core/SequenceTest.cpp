/*
 * Checks how coroutines owned by a component start, wait, resume and end. Stepper records a step
 * with its frame number before each wait, so the length of its list shows how far a sequence has
 * got. A test starts a sequence, which runs at once to its first wait, and then ticks the engine
 * to resume it. Other tests cover the ways a sequence ends early: a stop, an owner switched off or
 * destroyed, an unloaded scene and an exception.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// Counts the steps of its sequences; the wait is chosen by the test.
class Stepper : public Component {
  public:
    std::vector<std::pair<int, uint64_t>> steps;  // (step number, frame it ran in)
    // Records count steps and then an end mark, so a finished run leaves count + 1 entries: with
    // count 3 they are 0, 1, 2 and -1.
    Sequence Run(WaitKind kind, float seconds, int count) {
        for (int i = 0; i < count; ++i) {
            steps.emplace_back(i, Time::frameCount());
            switch (kind) {
                case WaitKind::NextFrame:
                    co_await WaitNextFrame{};
                    break;
                case WaitKind::ScaledSeconds:
                    co_await WaitSeconds{seconds};
                    break;
                case WaitKind::RealSeconds:
                    co_await WaitRealSeconds{seconds};
                    break;
                case WaitKind::EndOfFrame:
                    co_await WaitEndOfFrame{};
                    break;
                // A kind not listed above does not wait, so the loop goes straight on to its next
                // step.
                default:
                    break;
            }
        }
        steps.emplace_back(-1, Time::frameCount());
    }
    int StepsDone() const { return static_cast<int>(steps.size()); }
};

class SequenceTest : public ::testing::Test {
  protected:
    Engine engine;
    // Built from engine, which therefore has to be declared above it.
    Stepper* stepper = engine.scene().CreateObject("s")->AddComponent<Stepper>();
};

}  // namespace

TEST_F(SequenceTest, FirstStepRunsInsideTheStartCall) {
    stepper->StartSequence(stepper->Run(WaitKind::NextFrame, 0, 3));
    EXPECT_EQ(stepper->StepsDone(), 1);
    EXPECT_EQ(engine.scene().RunningSequenceCount(), 1u);
}

// Frames of 0.1 s; a wait of 0.25 s; how many steps ran after 5 frames, by time scale.
TEST_F(SequenceTest, WaitsHonourTheTimeScale) {
    struct Case {
        WaitKind kind;
        float scale;
        int stepsAfterFiveFrames;  // the first step counts; 4 = all three steps and the end
    };
    // A real wait of 0.25 s ends in frame 3 and the next would end in frame 6, past the five
    // ticks, so 2 steps at each scale. Next-frame waits resume in frames 1, 2 and 3, the last
    // leading to the end: 4.
    const Case cases[] = {
        {WaitKind::NextFrame, 1, 4},     {WaitKind::NextFrame, 0, 4},   {WaitKind::NextFrame, 2, 4},
        {WaitKind::ScaledSeconds, 1, 2},  // 0.25 s needs 3 frames: steps at 0 and 0.3 s
        {WaitKind::ScaledSeconds, 0, 1},  // frozen
        {WaitKind::ScaledSeconds, 2, 3},  // 0.2 s per frame: steps at 0, 0.4 and 0.8 s
        {WaitKind::RealSeconds, 1, 2},   {WaitKind::RealSeconds, 0, 2}, {WaitKind::RealSeconds, 2, 2},
        {WaitKind::EndOfFrame, 1, 4},    {WaitKind::EndOfFrame, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " scale " << c.scale);
        Engine e;
        auto* s = e.scene().CreateObject("s")->AddComponent<Stepper>();
        e.time().timeScale = c.scale;
        s->StartSequence(s->Run(c.kind, 0.25f, 3));
        e.TickFrames(5, 0.1f);
        EXPECT_EQ(s->StepsDone(), c.stepsAfterFiveFrames);
    }
}

TEST_F(SequenceTest, ScaledWaitResumesOnTheFirstFrameThatReachesIt) {
    stepper->StartSequence(stepper->Run(WaitKind::ScaledSeconds, 0.4f, 2));
    // The first 0.4 s wait ends in frame 20 and the second counts from there, so after 39 frames
    // the end is still one frame away.
    engine.TickFrames(39, 0.02f);
    ASSERT_EQ(stepper->StepsDone(), 2);
    EXPECT_EQ(stepper->steps[1].second, 20u);  // 20 frames of 0.02 s, summed in float steps
    engine.Tick(0.02f);
    ASSERT_EQ(stepper->StepsDone(), 3);
    EXPECT_EQ(stepper->steps[2].second, 40u);
}

TEST_F(SequenceTest, EndOfFrameRunsAfterTheFrameUpdates) {
    struct Order : Component {
        std::vector<std::string> log;
        void OnFrame() { log.push_back("update"); }
        void OnLateFrame() { log.push_back("late"); }
        Sequence AtEnd() {
            // The endless loop gives control back on every pass; "end" is not logged until the
            // first end of frame.
            for (;;) {
                co_await WaitEndOfFrame{};
                log.push_back("end");
            }
        }
    };
    auto* o = engine.scene().CreateObject("o")->AddComponent<Order>();
    o->StartSequence(o->AtEnd());
    engine.TickFrames(2, 0.01f);
    const std::vector<std::string> expected = {"update", "late", "end", "update", "late", "end"};
    EXPECT_EQ(o->log, expected);
}

TEST_F(SequenceTest, StopOneStopAllAndSwitchOff) {
    auto h1 = stepper->StartSequence(stepper->Run(WaitKind::NextFrame, 0, 100));
    stepper->StartSequence(stepper->Run(WaitKind::NextFrame, 0, 100));
    EXPECT_EQ(stepper->RunningSequenceCount(), 2);
    stepper->StopSequence(h1);
    EXPECT_EQ(stepper->RunningSequenceCount(), 1);
    stepper->StopSequence(h1);  // stale handle: nothing happens
    engine.Tick(0.01f);
    EXPECT_EQ(stepper->StepsDone(), 3);  // two first steps, one resumed
    stepper->StopAllSequences();
    EXPECT_EQ(stepper->RunningSequenceCount(), 0);
    engine.Tick(0.01f);
    EXPECT_EQ(stepper->StepsDone(), 3);

    stepper->StartSequence(stepper->Run(WaitKind::NextFrame, 0, 100));
    stepper->object().SetActive(false);
    EXPECT_EQ(stepper->RunningSequenceCount(), 0);
    stepper->object().SetActive(true);  // switching back on does not revive it
    engine.Tick(0.01f);
    // The fourth entry is the first step of the new sequence, made inside StartSequence before the
    // switch-off.
    EXPECT_EQ(stepper->StepsDone(), 4);
}

TEST_F(SequenceTest, DestroyingTheOwnerEndsItsSequences) {
    stepper->StartSequence(stepper->Run(WaitKind::ScaledSeconds, 0.05f, 100));
    engine.scene().Destroy(&stepper->object());
    engine.Tick(0.1f);  // the object goes at the end of this frame
    // Asked of the scene, because stepper was destroyed with its object.
    EXPECT_EQ(engine.scene().RunningSequenceCount(), 0u);
}

TEST_F(SequenceTest, UnloadingTheSceneEndsEverySequence) {
    stepper->StartSequence(stepper->Run(WaitKind::NextFrame, 0, 100));
    stepper->Invoke([] {}, 0.05f);
    // The delayed call counts as a running sequence too, hence 2.
    ASSERT_EQ(engine.scene().RunningSequenceCount(), 2u);
    engine.scene().Unload();
    EXPECT_EQ(engine.scene().RunningSequenceCount(), 0u);
}

TEST_F(SequenceTest, SequencesDoNotStartOnInactiveObjectsAndAStopFromInsideIsSafe) {
    LogCapture log;
    stepper->object().SetActive(false);
    EXPECT_FALSE(stepper->StartSequence(stepper->Run(WaitKind::NextFrame, 0, 1)));
    // Calling Run only creates the sequence; its body does not run until StartSequence starts it,
    // so a refused start leaves no step.
    EXPECT_EQ(stepper->StepsDone(), 0);
    EXPECT_TRUE(log.Contains("cannot start"));
    stepper->object().SetActive(true);

    struct SelfStop : Component {
        int after = 0;
        Sequence Run() {
            co_await WaitNextFrame{};
            StopAllSequences();
            ++after;  // still runs to the next suspension point
            co_await WaitNextFrame{};
            ++after;
        }
    };
    auto* s = engine.scene().CreateObject("self")->AddComponent<SelfStop>();
    s->StartSequence(s->Run());
    engine.TickFrames(3, 0.01f);
    // Frame 1 resumes, stops and counts once; frames 2 and 3 find nothing to resume.
    EXPECT_EQ(s->after, 1);
    EXPECT_EQ(s->RunningSequenceCount(), 0);
}

TEST_F(SequenceTest, DelayedCallsSurviveStopAllButNotCancelOrSwitchOff) {
    int calls = 0;
    stepper->Invoke([&] { ++calls; }, 0.05f);
    // Stops sequences but leaves delayed calls, so this one still fires, once, during the 0.1 s
    // that follow.
    stepper->StopAllSequences();
    engine.TickFrames(10, 0.01f);
    EXPECT_EQ(calls, 1);
    stepper->Invoke([&] { ++calls; }, 0.05f);
    stepper->CancelCallsLater();
    // This call is dropped by the switch-off below, even though the object is on again before it
    // is due.
    stepper->Invoke([&] { ++calls; }, 0.05f);
    stepper->object().SetActive(false);
    stepper->object().SetActive(true);
    engine.TickFrames(10, 0.01f);
    EXPECT_EQ(calls, 1);
}

TEST_F(SequenceTest, ExceptionsInsideASequenceAreLoggedAndEndIt) {
    struct Thrower : Component {
        Sequence Run() {
            // Waiting first moves the throw out of StartSequence and into Tick, which must log it
            // and carry on.
            co_await WaitNextFrame{};
            throw std::runtime_error("boom");
        }
    };
    LogCapture log;
    auto* t = engine.scene().CreateObject("t")->AddComponent<Thrower>();
    t->StartSequence(t->Run());
    engine.Tick(0.01f);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(t->RunningSequenceCount(), 0);
}
