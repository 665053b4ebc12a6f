// Recording a run's input and playing it back: which frame a change belongs to, what a replay hands
// the engine and what it turns away, and how a run that goes another way is caught.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputReplayer.h"
#include "engine/input/Screen.h"

using namespace engine;

namespace {

using K = InputEvent::Kind;

// Fields without a parameter here, such as touchKey and pointerType, keep InputEvent's defaults; a
// touch gets them set by its caller.
InputEvent Change(K kind, uint8_t code = 0, bool down = false, Vector2 value = {0, 0}) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    e.down = down;
    e.value = value;
    return e;
}

InputEvent KeyEvent(InputKey key, bool down) {
    return Change(K::Key, static_cast<uint8_t>(key), down);
}

class InputReplayTest : public ::testing::Test {
  protected:
    void SetUp() override { Input::Reset(); }
    // Input and Screen are reached through static calls and outlive the fixture, so a tap, a held
    // key or an 800 x 600 screen left by one test would otherwise reach the next.
    void TearDown() override {
        Input::SetTap({});
        Input::Reset();
        Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    }
    // gtest builds a new fixture for each test, so each one starts with an engine that has not
    // ticked. Recorders and replayers are locals of the test body and are gone before it.
    Engine e;
};

}  // namespace

TEST_F(InputReplayTest, AChangeBelongsToTheFrameItWasFedBeforeOrDuring) {
    InputRecording recording;
    {
        // The inner scope ends the recorder's life before the last check, which needs live input
        // without it.
        InputRecorder recorder(e);
        Input::FeedKey(InputKey::W, true);  // before frame 1
        Screen::SetSize(800, 600);
        e.Tick(0.02f, 0.015f);

        // Frame 2: the window's frame start and a release before it, a mouse move fed during it.
        Input::BeginFrame();
        Input::FeedKey(InputKey::W, false);
        // The hook runs inside Tick, so the move arrives when frame 2 is already under way and
        // must come after the two changes fed before it.
        const uint64_t during = e.AddFrameStartHook([](Engine::FrameTimes&) {
            Input::FeedMouseMove({5, 6});
        });
        e.Tick(1.0f / 60.0f);
        // Left in place, the hook would feed a move into frame 3 as well, and that frame is
        // expected to have no events.
        e.RemoveFrameStartHook(during);

        e.Tick(0.05f);
        // Stop closes the recording at three frames: neither the A key nor the fourth Tick may
        // show up in it.
        recorder.Stop();
        Input::FeedKey(InputKey::A, true);  // after the end: not recorded
        e.Tick(0.05f);
        recording = recorder.recording();
    }
    // An ASSERT, because the lines below index all three frames.
    ASSERT_EQ(recording.frames.size(), 3u);
    const auto& f = recording.frames;
    EXPECT_EQ(f[0].events, (std::vector<InputEvent>{KeyEvent(InputKey::W, true)}));
    EXPECT_EQ(f[0].frameSeconds, 0.02f);
    EXPECT_EQ(f[0].realSeconds, 0.015f);
    EXPECT_EQ(f[0].screenWidth, 800);
    // The vectors are compared in order, so this also checks that the frame start comes before the
    // release and the release before the move.
    EXPECT_EQ(f[1].events, (std::vector<InputEvent>{Change(K::BeginFrame), KeyEvent(InputKey::W, false),
                                                    Change(K::MouseMove, 0, false, {5, 6})}));
    EXPECT_EQ(f[1].realSeconds, 1.0f / 60.0f);  // real time defaults to the frame time
    EXPECT_TRUE(f[2].events.empty());
    // Input works as before once the recorder is gone.
    EXPECT_TRUE(Input::KeyHeld(InputKey::A));
}

TEST_F(InputReplayTest, AReplayHandsTheEngineTheRecordedFramesAndTurnsEverythingElseAway) {
    InputRecording r;
    // The state of seed 77 goes into the recording and the generator is then reseeded with 1, so
    // the two can match below only if building the replayer restores the recorded state.
    Random::Seed(77);
    r.random = Random::GetState();
    InputRecording::Frame one;
    one.frameSeconds = 0.02f;
    one.realSeconds = 0.03f;
    one.screenWidth = 1280;
    one.screenHeight = 720;
    InputEvent down = Change(K::Touch, 0, false, {10, 20});
    down.touchKey = 99;
    one.events = {KeyEvent(InputKey::Space, true), down};
    // Frame two inherits the screen size and the real time of 0.03 s; just its events and frame
    // time are replaced.
    InputRecording::Frame two = one;
    InputEvent up = down;
    up.pointerType = PointerEvent::Type::Up;
    // The recorded frame start has to come first: it ends Space's pressed state and drops frame
    // one's pointer event, leaving the Up alone.
    two.events = {Change(K::BeginFrame), up};
    two.frameSeconds = 0.04f;
    r.frames = {one, two};

    Random::Seed(1);
    {
        InputReplayer replayer(e, r);
        EXPECT_EQ(Random::GetState(), r.random);

        Input::BeginFrame();  // what a window does before each frame: turned away like the rest
        Input::FeedKey(InputKey::Q, true);
        Input::FeedTouch(5, PointerEvent::Type::Down, {1, 1});
        // The second passed in is ignored in favour of the recorded 0.02 s.
        e.Tick(1.0f);
        EXPECT_EQ(e.time().unscaledFrameSeconds, 0.02f);
        EXPECT_FLOAT_EQ(static_cast<float>(e.time().realSeconds), 0.03f);
        EXPECT_EQ(Screen::width(), 1280);
        EXPECT_TRUE(Input::KeyPressed(InputKey::Space));
        EXPECT_FALSE(Input::KeyHeld(InputKey::Q));
        // A live touch that got through would make this 2.
        ASSERT_EQ(Input::TouchCount(), 1);
        EXPECT_EQ(Input::TouchAt(0).position, Vector2(10, 20));

        Input::BeginFrame();
        e.Tick(1.0f);
        EXPECT_EQ(e.time().unscaledFrameSeconds, 0.04f);
        EXPECT_FALSE(Input::KeyPressed(InputKey::Space));  // the recorded frame start cleared it
        EXPECT_TRUE(Input::KeyHeld(InputKey::Space));
        ASSERT_EQ(Input::pointerEvents().size(), 1u);
        EXPECT_EQ(Input::pointerEvents()[0].type, PointerEvent::Type::Up);
        EXPECT_TRUE(replayer.finished());

        e.Tick(0.5f);  // past the end: the frame as given
        EXPECT_EQ(e.time().unscaledFrameSeconds, 0.5f);
        // The extra frame past the end must not count as a divergence, so Finish comes after it.
        replayer.Finish();
        EXPECT_FALSE(replayer.diverged()) << replayer.divergence();
    }
    Input::FeedKey(InputKey::Q, true);
    EXPECT_TRUE(Input::KeyHeld(InputKey::Q));
}

TEST_F(InputReplayTest, ARunThatGoesAnotherWayIsCaughtAtItsFirstDifference) {
    // What the game does in each frame: read the stick, give a check value, note a mark.
    struct Play {
        // Both vectors are indexed by frame - 1, as frames count from 1, and so need one entry for
        // each of the two frames ticked.
        std::vector<int> reads{1, 2};
        std::vector<uint32_t> checks{7, 0};  // 0: none
        // 0 matches no frame, which is how the "no win" case leaves the mark out.
        uint64_t markFrame = 2;
        std::string mark = "level 1 won";
    };
    InputRecording recording;
    {
        InputRecorder recorder(e);
        // One sample for each read of the default play, 1 + 2 = 3; next runs on across frames, so
        // frame 1 takes the first and frame 2 the other two.
        const Vector2 samples[] = {{0.5f, 0}, {0.25f, 0}, {0, 0}};
        int next = 0;
        recorder.frameStarted = [&](uint64_t frame) {
            const Play play;
            for (int i = 0; i < play.reads[frame - 1]; ++i)
                recorder.AddSample(samples[next++]);
            if (play.checks[frame - 1]) recorder.SetCheck(play.checks[frame - 1]);
            if (frame == play.markFrame) recorder.AddMark(play.mark);
        };
        e.TickFrames(2, 0.02f);
        recording = recorder.recording();
    }

    struct Case {
        const char* what;
        std::function<void(Play&)> change;
        std::string divergence;  // empty: none
    };
    // Each case changes at most one field of the default play, so the expected text has a single
    // cause. A surplus read shows at the read itself, a shortfall only once the frame's reads are
    // over.
    const Case cases[] = {
        {"the same play", [](Play&) {}, ""},
        {"one read more", [](Play& p) { p.reads[0] = 2; },
         "frame 1: the game read the stick more often than the recording has samples (1)"},
        {"one read less", [](Play& p) { p.reads[1] = 1; },
         "frame 2: the game read the stick 1 times, the recording has 2 samples"},
        {"another state", [](Play& p) { p.checks[0] = 8; },
         "frame 1: the game's state differs from the recording's (check 00000008, recorded 00000007)"},
        {"a check where none was recorded is not compared", [](Play& p) { p.checks[1] = 9; }, ""},
        {"the win a frame early", [](Play& p) { p.markFrame = 1; },
         "frame 1: this run has 'level 1 won', the recording has 'level 1 won' at frame 2"},
        {"a loss instead", [](Play& p) { p.mark = "level 1 lost"; },
         "frame 2: this run has 'level 1 lost', the recording has 'level 1 won' at frame 2"},
        {"no win", [](Play& p) { p.markFrame = 0; },
         "frame 2: the recording has 'level 1 won' here, this run did not get there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine run;
        InputReplayer replayer(run, recording);
        Play play;
        c.change(play);
        replayer.frameStarted = [&](uint64_t frame) {
            // The returned samples are dropped, since only the number of reads matters here.
            for (int i = 0; i < play.reads[frame - 1]; ++i)
                replayer.NextSample();
            if (play.checks[frame - 1]) replayer.Check(play.checks[frame - 1]);
            if (frame == play.markFrame) replayer.Mark(play.mark);
        };
        run.TickFrames(2, 0.02f);
        // A mark that never comes, or a read too few in the last frame, is followed by no further
        // call that could reveal it, so the replay is finished before its verdict is read.
        replayer.Finish();
        EXPECT_EQ(replayer.divergence(), c.divergence);
    }
}

TEST_F(InputReplayTest, TheRecordedSamplesComeBackInOrder) {
    InputRecording r;
    r.random = {{1, 1, 1, 1}};
    r.frames.resize(2);
    r.frames[0].samples = {{0.5f, -0.5f}, {1, 0}};
    r.frames[1].samples = {{0, 0.25f}};
    // The second frame stands for three, the stick turning on by a quarter each time.
    r.frames[1].repeats = 2;
    // Drift is added once per repeat: 0.25 as recorded, then 0.5, then 0.75.
    r.frames[1].drift = {0, 0.25f};
    InputReplayer replayer(e, r);
    // Frame one plays once and frame two 1 + 2 times, which makes 4.
    EXPECT_EQ(replayer.frameCount(), 4u);
    EXPECT_EQ(replayer.recording().frames.size(), 2u) << "repeats are played out, not expanded";
    std::vector<Vector2> got;
    replayer.frameStarted = [&](uint64_t frame) {
        for (int i = 0; i < (frame == 1 ? 2 : 1); ++i)
            got.push_back(replayer.NextSample());
    };
    // One tick more than the recording has. The callback would add a sixth sample if it ran for
    // that tick, so the five expected below also show that it does not.
    e.TickFrames(5, 0.02f);
    EXPECT_EQ(got, (std::vector<Vector2>{{0.5f, -0.5f}, {1, 0}, {0, 0.25f}, {0, 0.5f}, {0, 0.75f}}));
    EXPECT_TRUE(replayer.finished());
    replayer.Finish();
    EXPECT_FALSE(replayer.diverged()) << replayer.divergence();
}

TEST_F(InputReplayTest, APacedReplaySaysWhenEachRecordedFrameIsDueWithoutWaitingForIt) {
    InputRecording r;
    r.random = {{1, 1, 1, 1}};
    r.frames.resize(3);
    // These are sums of powers of two, exact in a float, so the due times checked below carry no
    // rounding from the frame lengths.
    r.frames[0].frameSeconds = 0.25f;
    r.frames[1].frameSeconds = 0.5f;
    r.frames[2].frameSeconds = 0.125f;
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    {
        // Scoped so that this replayer is gone before the paced one is built on the same engine.
        InputReplayer unpaced(e, r);
        e.Tick(1.0f);
        EXPECT_LE(unpaced.nextFrameDue(), Clock::now()) << "without pace every frame is due at once";
    }
    InputReplayer replayer(e, r);
    replayer.pace = true;
    EXPECT_LE(replayer.nextFrameDue(), Clock::now()) << "the first frame is due at once";
    // Taken before the tick, so the lower bound of 0.25 s holds however slowly the tick runs.
    const auto before = Clock::now();
    e.Tick(1.0f);
    const auto first = replayer.nextFrameDue();
    EXPECT_LT(Clock::now(), first) << "the frame did not wait for its recorded quarter second";
    EXPECT_GE(seconds(first - before), 0.25 - 1e-6);
    e.Tick(1.0f);  // started before it was due: a driver that does not wait gets the frames at once
    // The due time moves on from the previous due time, not from when the tick ran: this tick came
    // early, yet the gap is the full 0.5 s of frame two.
    EXPECT_NEAR(seconds(replayer.nextFrameDue() - first), 0.5, 1e-6);
    // Plays the last frame, whose 0.125 s is not added to the due time, as nothing follows that
    // would have to wait.
    e.Tick(1.0f);
    EXPECT_LE(replayer.nextFrameDue(), Clock::now()) << "after the last recorded frame nothing is held";
}
