// The level timer: its display, the countdown and its bound, stopping, the time scale, added time.

#include <gtest/gtest.h>

#include <limits>

#include "ScreensTest.h"

using namespace firebrigade;

namespace {

// Runs a 60 second timer frame by frame and compares its text, slider and remaining time, while a
// handler on OnTimerEnded counts how often it ends. Each frame is 0.02 s and StartTimer takes one
// step itself, so n further steps make n + 1 frames of countdown. A changed initialTime is
// followed by ResetTimer before the countdown starts.
class TimerTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        timer = MakeTimer(60);
        timer->OnTimerEnded += [this] { ++ended; };
        Step();  // the start: the full time is shown
    }
    std::string Shown() const { return Text(timer->timerText); }
    float SliderValue() const { return timer->slider->value; }

    int ended = 0;
};

}  // namespace

TEST_F(TimerTest, TheDisplayRoundsToTheMillisecondAndShowsMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // Rounding to the millisecond comes first and whole seconds are cut afterwards: 59.9996
    // becomes 60.000 and shows 01:00, while 59.9994 becomes 59.999 and shows 00:59. Hours are
    // dropped, so 1e9 seconds leaves 2800, which is 46:40.
    const Case cases[] = {
        {75.4f, "01:15"},
        {59.9996f, "01:00"},
        {0, "00:00"},
        {59.98f, "00:59"},
        {59.9994f, "00:59"},
        {61.5f, "01:01"},
        {599.0f, "09:59"},
        {3599.9996f, "00:00"},  // whole hours drop out
        {-0.0004f, "00:00"},
        {-1.5f, "00:-01"},
        // Values no countdown should reach, shown without undefined arithmetic.
        {1e9f, "46:40"},
        {std::numeric_limits<float>::max(), "00:00"},
        {std::numeric_limits<float>::lowest(), "00:00"},
        {std::numeric_limits<float>::infinity(), "00:00"},
        {-std::numeric_limits<float>::infinity(), "00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timer::Format(c.seconds), c.shown) << c.seconds;
}

TEST_F(TimerTest, ItStartsFullAndOneFrameOfCountdownLaterShows59) {
    EXPECT_EQ(Shown(), "01:00");
    EXPECT_EQ(timer->currentTime, 60);
    timer->StartTimer();  // its first step takes this frame's 0.02 s
    EXPECT_EQ(Shown(), "00:59");
    EXPECT_FLOAT_EQ(SliderValue(), 59.98f);
    Step();
    EXPECT_FLOAT_EQ(timer->currentTime, 59.96f);
}

TEST_F(TimerTest, RunningOutEndsOnceAtExactlyZero) {
    timer->initialTime = 1.0f;
    timer->ResetTimer();
    timer->StartTimer();
    // One second takes about 50 frames, so the rest of the 100 would reveal a second end event or
    // a time below zero.
    Step(100);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(timer->timerEnded);
    EXPECT_EQ(timer->currentTime, 0.0f);
    EXPECT_EQ(Shown(), "00:00");
    EXPECT_EQ(SliderValue(), 0);
    EXPECT_EQ(timer->RunningSequenceCount(), 0) << "the countdown stopped itself";
}

TEST_F(TimerTest, StopFreezesTheTextAndTheSliderAndTimeScaleZeroHoldsTheCountdown) {
    timer->StartTimer();
    // With the step StartTimer takes, this makes 50 frames of 0.02 s, so the slider stands near
    // 59.
    Step(49);  // one second in
    timer->StopTimer();
    const std::string text = Shown();
    const float value = SliderValue();
    Step(200);
    EXPECT_EQ(Shown(), text);
    EXPECT_EQ(SliderValue(), value);
    EXPECT_NEAR(value, 59.0f, 1e-3f);
    EXPECT_EQ(ended, 0);

    timer->StartTimer();
    e.time().timeScale = 0;
    // Read after StartTimer, whose own step was still taken at normal time scale.
    const float held = timer->currentTime;
    Step(200);
    EXPECT_EQ(timer->currentTime, held);
    EXPECT_EQ(timer->RunningSequenceCount(), 1) << "waiting, not ended";
}

TEST_F(TimerTest, AddedTimeWaitsForACountdownAndOneRunningEndsAtItsBoundWithTimeLeft) {
    timer->initialTime = 0.5f;
    timer->ResetTimer();
    timer->StartTimer();
    Step(50);
    ASSERT_EQ(ended, 1);
    // Adding time after the end raises the remaining time from 0 to 45 and clears timerEnded, but
    // leaves the display alone.
    timer->AddTime(45);
    EXPECT_EQ(timer->currentTime, 45);
    EXPECT_FALSE(timer->timerEnded);
    EXPECT_EQ(Shown(), "00:00") << "nothing shown until a countdown runs";

    timer->currentTime = 2;
    // The bound is fixed when the countdown starts, so the 10 s added later do not lengthen the
    // run. After 3 s it stops with 2 + 10 - 3 = 9 s left, and since the time never reached zero
    // the end event stays at the one from the first run.
    timer->StartTimer();  // bound 2: it counts 3 s of frame time from -1
    Step(50);
    timer->AddTime(10);
    Step(200);
    EXPECT_EQ(timer->RunningSequenceCount(), 0);
    EXPECT_NEAR(timer->currentTime, 12 - 3.0f, 0.05f) << "ended at its bound with time left";
    EXPECT_EQ(ended, 1) << "and raised nothing";
}
