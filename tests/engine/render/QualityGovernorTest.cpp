// The quality steps chosen for devices of different speeds, each device a frame time per step.
#include "engine/render/QualityGovernor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::render::QualityGovernor;
using engine::render::QualityStep;

constexpr double kFrame = 1.0 / 60;  // a display's frame: what a device that keeps up shows
constexpr double kTwoFrames = 2.0 / 60;

// Runs `seconds` of frames on a device whose frame time at each step is `frameTime(step, t)`, and
// returns the steps it went through, the first one included.
std::vector<int> RunDevice(QualityGovernor& governor, double seconds,
                           const std::function<double(int, double)>& frameTime) {
    std::vector<int> steps{governor.step()};
    for (double t = 0; t < seconds;) {
        const double frame = frameTime(governor.step(), t);
        t += frame;
        if (governor.AddFrame(frame)) steps.push_back(governor.step());
    }
    return steps;
}

TEST(QualityGovernor, SettlesOnTheBestStepTheDeviceKeepsUpWith) {
    struct Case {
        const char* device;
        std::function<double(int, double)> frameTime;
        std::vector<int> steps;  // over two minutes
    };
    const Case cases[] = {
        {"fast: every step in a display frame", [](int, double) { return kFrame; }, {0}},
        // Slow at the best step only: down to 1, then a try of 0 after 10 s fails, after 20 s more
        // fails again, then after 40 s more: the waits double.
        {"slow at the best step",
         [](int step, double) { return step == 0 ? kTwoFrames : kFrame; },
         {0, 1, 0, 1, 0, 1, 0, 1}},
        {"slow with any shadows",
         [](int step, double) { return step < 3 ? kTwoFrames : kFrame; },
         {0, 1, 2, 3, 2, 3, 2, 3, 2, 3}},
        {"slow at every step: the last step, no further",
         [](int, double) { return 0.05; },
         {0, 1, 2, 3, 4, 5}},
        // Shown on a 60 Hz display, a device a little too slow for its step shows most frames on
        // time and every fifth one a display frame late: 48 frames a second, not 60.
        {"a display frame late now and then, with shadows of 1024 or 512 texels",
         [](int step, double t) {
             return step < 2 && static_cast<int>(t * 60) % 5 == 0 ? kTwoFrames : kFrame;
         },
         {0, 1, 2, 1, 2, 1, 2, 1, 2}},
        // A device that keeps up except for a hitch now and then (one frame in twenty) keeps its step.
        {"hitches", [](int, double t) { return static_cast<int>(t * 60) % 20 == 0 ? 0.1 : kFrame; }, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        QualityGovernor governor;
        EXPECT_EQ(RunDevice(governor, 120, c.frameTime), c.steps);
    }
}

TEST(QualityGovernor, ADeviceThatSpeedsUpGetsTheBetterStepsBack) {
    // Slow (another app in the foreground, a hot phone) for the first 20 s, then fast.
    QualityGovernor governor;
    const std::vector<int> steps =
        RunDevice(governor, 120, [](int, double t) { return t < 20 ? 0.05 : kFrame; });
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[1], 1);
    EXPECT_EQ(steps.back(), 0);
}

TEST(QualityGovernor, MeasuresNeitherTheStartNorPausesNorTheFramesAfterAChange) {
    QualityGovernor::Settings settings;
    QualityGovernor governor(-1, settings);
    // Loading: the first frames are slow, and do not count, for as long as the warm-up lasts.
    for (double t = 0; t + 0.2 < settings.warmupSeconds; t += 0.2)
        EXPECT_FALSE(governor.AddFrame(0.2));
    EXPECT_FALSE(governor.AddFrame(0.2));  // the warm-up's last
    // A hidden page: the frame after it spans the pause.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(governor.AddFrame(i == 10 ? 30.0 : kFrame));
    EXPECT_EQ(governor.step(), 0);
    // One slow window steps down; the frames right after (the new shadow map) are not judged.
    bool changed = false;
    for (int i = 0; i < settings.windowFrames && !changed; ++i)
        changed = governor.AddFrame(kTwoFrames);
    EXPECT_TRUE(changed);
    EXPECT_EQ(governor.step(), 1);
    for (int i = 0; i < settings.settleFrames; ++i)
        EXPECT_FALSE(governor.AddFrame(0.2));
    EXPECT_EQ(governor.step(), 1);
}

TEST(QualityGovernor, ASlowDeviceStepsDownOnceEveryHalfSecondAtAnyFrameRate) {
    // Windows are half a second long however few frames fit in one: at 10 frames a second the last
    // step comes as soon after the warm-up as at 40.
    for (const double frame : {0.1, 0.025}) {
        SCOPED_TRACE(frame);
        QualityGovernor::Settings settings;
        QualityGovernor governor(-1, settings);
        double t = 0, lastChange = 0;
        while (t < 30 && governor.step() < QualityGovernor::kSteps - 1) {
            t += frame;
            if (governor.AddFrame(frame)) lastChange = t;
        }
        EXPECT_EQ(governor.step(), QualityGovernor::kSteps - 1);
        // Each step: the frames not measured after a change, and one window.
        const double perStep = settings.windowSeconds + settings.settleFrames * frame + frame;
        EXPECT_LE(lastChange, settings.warmupSeconds + (QualityGovernor::kSteps - 1) * perStep + frame);
    }
}

TEST(QualityGovernor, AFixedStepNeverChanges) {
    for (int fixed = 0; fixed < QualityGovernor::kSteps; ++fixed) {
        QualityGovernor governor(fixed);
        EXPECT_TRUE(governor.fixed());
        EXPECT_EQ(RunDevice(governor, 30, [](int, double) { return 0.1; }), std::vector<int>{fixed});
    }
    EXPECT_EQ(QualityGovernor(99).step(), QualityGovernor::kSteps - 1);
}

TEST(QualityGovernor, EachStepDrawsLessThanTheOneBefore) {
    // What a step costs: the shadow map's texels, and the share of the 3D view's pixels drawn.
    const auto shadowTexels = [](const QualityStep& s) {
        return s.shadows ? s.shadowMapSize * s.shadowMapSize : 0;
    };
    const QualityStep& best = QualityGovernor::Step(0);
    EXPECT_TRUE(best.shadows);
    EXPECT_EQ(best.shadowMapSize, 1024);  // the desktop's picture
    EXPECT_EQ(best.resolutionScale, 1.0f);
    for (int step = 1; step < QualityGovernor::kSteps; ++step) {
        SCOPED_TRACE(step);
        const QualityStep& before = QualityGovernor::Step(step - 1);
        const QualityStep& now = QualityGovernor::Step(step);
        EXPECT_LE(shadowTexels(now), shadowTexels(before));
        EXPECT_LE(now.resolutionScale, before.resolutionScale);
        EXPECT_TRUE(shadowTexels(now) < shadowTexels(before) || now.resolutionScale < before.resolutionScale)
            << "the step saves nothing";
        EXPECT_GE(now.resolutionScale, 0.25f);  // the renderer's smallest
    }
    EXPECT_FALSE(QualityGovernor::Step(QualityGovernor::kSteps - 1).shadows);
}

}  // namespace
