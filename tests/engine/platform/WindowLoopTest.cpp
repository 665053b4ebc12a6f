// The windowed frame loop driven one frame at a time, as a page's animation frames drive it: a frame
// never waits (it says when the next one is due), and the run ends at the frame count, when asked, when
// the window is closed, or before its first frame when no window can be opened.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/gl/Renderer.h"
#include "tests/engine/platform/ScopedEnv.h"
#include "tests/engine/render/GlTestSupport.h"

using namespace engine;
using namespace engine::platform;
using namespace std::chrono_literals;

namespace {

WindowOptions Small(int frames) {
    WindowOptions o;
    o.offscreen = true;
    o.width = 32;
    o.height = 32;
    o.frames = frames;
    return o;
}

}  // namespace

TEST(WindowLoop, AFrameDoesNotWaitForItsEndButSaysWhenTheNextOneIsDue) {
    testing_support::UseOffscreenVideo();
    Engine engine;
    engine.time().targetFrameRate = 2;  // half a second a frame: far longer than one takes to draw
    WindowLoop loop(engine, Small(2));
    ASSERT_TRUE(loop.Open()) << loop.result().error;
    EXPECT_LE(loop.NextFrameDue(), FrameApp::Clock::now()) << "the first frame is due at once";

    const auto before = FrameApp::Clock::now();
    ASSERT_TRUE(loop.Frame());
    const auto after = FrameApp::Clock::now();
    EXPECT_LT(after, loop.NextFrameDue()) << "the frame returned before its half second was over";
    EXPECT_GE(loop.NextFrameDue(), before + 500ms);
    EXPECT_LE(loop.NextFrameDue(), after + 500ms);

    EXPECT_FALSE(loop.Frame()) << "the second of two frames is the last";
    EXPECT_FALSE(loop.Frame()) << "nothing runs after the last";
    EXPECT_EQ(loop.Finish().framesRun, 2);
    EXPECT_TRUE(engine.renderHooks.empty());
    EXPECT_EQ(loop.window(), nullptr) << "the window closed";
}

TEST(WindowLoop, EndsWhenAskedOrWhenTheWindowIsClosed) {
    testing_support::UseOffscreenVideo();
    Engine engine;
    struct Case {
        const char* what;
        bool closeAfterFirst;
        int stopAfter;
        int framesRun;
    };
    const Case cases[] = {
        {"stopWhen says so after the third frame", false, 3, 3},
        {"the window is closed after the first frame", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int frames = 0;
        WindowOptions o = Small(0);  // no frame count: only the stop or the close ends it
        o.stopWhen = [&] { return ++frames == c.stopAfter; };
        WindowLoop loop(engine, o);
        ASSERT_TRUE(loop.Open()) << loop.result().error;
        int calls = 1;
        while (loop.Frame() && calls < 10) {
            if (c.closeAfterFirst) Window::PostQuit();
            ++calls;
        }
        const RunResult& result = loop.Finish();
        EXPECT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.framesRun, c.framesRun);
    }
}

TEST(WindowLoop, AWindowThatCannotOpenEndsTheRunBeforeItsFirstFrameWithTheReason) {
    testing_support::UseOffscreenVideo();
    const testing_support::ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    Engine engine;
    WindowOptions o = Small(5);
    o.screenshotFile = ::testing::TempDir() + "never.png";
    WindowLoop loop(engine, o);
    EXPECT_FALSE(loop.Open());
    EXPECT_FALSE(loop.Frame());
    const RunResult& result = loop.Finish();
    EXPECT_EQ(result.framesRun, 0);
    EXPECT_NE(result.error.find("SDL video initialisation failed"), std::string::npos) << result.error;
    EXPECT_TRUE(engine.renderHooks.empty());
    EXPECT_TRUE(engine.guiHooks.empty());
}

TEST(WindowLoop, TheQualityStepSetsTheRenderersShadowsAndResolution) {
    testing_support::UseOffscreenVideo();
    struct Case {
        int quality;
        bool shadows;
        int mapSize;
        float scale;
    };
    // -1 in an offscreen run: pictures keep the best step whatever the machine.
    const Case cases[] = {{-1, true, 1024, 1.0f}, {0, true, 1024, 1.0f}, {1, true, 512, 1.0f},
                          {2, true, 256, 1.0f},   {3, false, 256, 1.0f}, {4, false, 256, 0.75f},
                          {5, false, 256, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        Engine engine;
        WindowOptions options = Small(1);
        options.quality = c.quality;
        WindowLoop loop(engine, options);
        ASSERT_TRUE(loop.Open()) << loop.result().error;
        EXPECT_EQ(loop.renderer()->options.shadows, c.shadows);
        if (c.shadows) {
            EXPECT_EQ(loop.renderer()->options.shadowMapSize, c.mapSize);
        }
        EXPECT_EQ(loop.renderer()->options.resolutionScale, c.scale);
        loop.Frame();
        loop.Finish();
    }
}

TEST(WindowLoop, TheTimeARunStoodStillIsNotPlayedWhenItGoesOn) {
    testing_support::UseOffscreenVideo();
    for (const bool resumed : {false, true}) {
        SCOPED_TRACE(resumed ? "resumed" : "not resumed");
        Engine engine;
        WindowOptions options = Small(3);
        options.quality = 3;  // a real-time run: the frames' own durations are played
        WindowLoop loop(engine, options);
        ASSERT_TRUE(loop.Open()) << loop.result().error;
        ASSERT_TRUE(loop.Frame());
        std::this_thread::sleep_for(600ms);  // a hidden page
        if (resumed) loop.Resume();
        ASSERT_TRUE(loop.Frame());
        if (resumed)
            EXPECT_LT(engine.time().unscaledFrameSeconds, 0.3f) << "the pause was played";
        else
            EXPECT_GE(engine.time().unscaledFrameSeconds, 0.6f)
                << "a frame's time is the real time since the last";
        loop.Finish();
    }
}
