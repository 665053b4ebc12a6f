/*
 * Runs the windowed loop offscreen and checks what it leaves behind: the result, the engine's
 * clocks and the PNG files. Each test builds its own engine, fills in WindowOptions and reads the
 * RunResult, whose error text is empty of trouble only when ok() holds. A probe component counts
 * the frame and GUI callbacks, which ties the pictures and the frame count to what the scene saw.
 * Offscreen video is chosen before the engine and its window are made.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiFrame.h"
#include "engine/platform/RunWindowed.h"
#include "engine/render/Camera.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/gl/Renderer.h"
#include "tests/engine/render/GlTestSupport.h"

using namespace engine;
using namespace engine::render;
using namespace engine::platform;

namespace {

class FrameProbe : public Component {
  public:
    int updates = 0, guis = 0;
    bool guiInFrame = true;
    void OnFrame() { ++updates; }
    void OnGui() {
        ++guis;
        // Once false it stays false, so a single GUI call outside a frame shows at the end of the
        // run.
        guiInFrame = guiInFrame && gui::GuiFrame::Current().inFrame();
        gui::Button({0, 0, 40, 20}, "");
    }
};

}  // namespace

TEST(RunWindowedTest, RunsTheFramesOffscreenAndWritesTheChosenOneAsPng) {
    testing_support::UseOffscreenVideo();
    const std::string file = ::testing::TempDir() + "run_windowed_test.png";
    // Removed first, so that the picture loaded below can only come from this run.
    std::filesystem::remove(file);

    Engine engine;
    auto* cam = engine.scene().CreateObject("Camera")->AddComponent<Camera>();
    cam->backgroundColor = {0, 0, 0, 1};
    auto* box = engine.scene().CreateObject("Box")->AddComponent<ShapeRenderer>();
    box->transform().SetLocalPosition({0, 0, 4});
    box->color = {1, 0.5f, 0, 1};
    auto* probe = engine.scene().CreateObject("Probe")->AddComponent<FrameProbe>();

    WindowOptions o;
    o.offscreen = true;
    o.width = 96;
    o.height = 64;
    o.frames = 4;
    o.fixedFrameTime = 0.5f;
    o.screenshotFile = file;
    // One frame before the last, so the run must also carry on after writing the picture.
    o.screenshotFrame = 3;
    const Renderer* seen = nullptr;
    const RunResult r = RunWindowed(engine, o, [&](Window&, Renderer& renderer) { seen = &renderer; });
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(r.framesRun, 4);
    EXPECT_TRUE(r.screenshotWritten);
    EXPECT_EQ(probe->updates, 4);
    EXPECT_EQ(probe->guis, 4);
    EXPECT_TRUE(probe->guiInFrame);
    // Four frames of 0.5 s, each cut to 1/3 s, make 4/3 s of game time rather than 2 s.
    EXPECT_NEAR(engine.time().time, 4.0 / 3.0, 1e-5);  // the engine clamps frame times to 1/3 s
    EXPECT_TRUE(engine.renderHooks.empty());           // the run leaves no hook behind
    EXPECT_TRUE(engine.guiHooks.empty());

    int w = 0, h = 0, channels = 0;
    // The last argument asks for four bytes per pixel whatever the file holds, which the offsets
    // below depend on; channels receives the file's own count.
    unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    // Row 32, column 48: (32 * 96 + 48) * 4 = byte 12480. The probe's button is 40 wide and does
    // not reach it, so this is the box's colour.
    const unsigned char* centre = pixels + (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4;
    EXPECT_EQ(centre[0], 255);
    // Half of 255 is 127.5, and the margin allows for rounding.
    EXPECT_NEAR(centre[1], 128, 2);
    EXPECT_EQ(centre[2], 0);
    // The first pixel of the last row, where only the black background shows.
    const unsigned char* corner = pixels + (size_t(h - 1) * size_t(w)) * 4;
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    stbi_image_free(pixels);
}

TEST(RunWindowedTest, HoldsTheTargetFrameRateInRealTimeRuns) {
    testing_support::UseOffscreenVideo();
    Engine engine;
    // 20 frames a second is 50 ms each. No fixed frame time is set, so the run follows the real
    // clock.
    engine.time().targetFrameRate = 20;
    WindowOptions o;
    o.offscreen = true;
    o.width = 32;
    o.height = 32;
    o.frames = 3;
    const RunResult r = RunWindowed(engine, o);
    ASSERT_TRUE(r.ok()) << r.error;
    // Frames two and three each waited for the rest of their 50 ms.
    EXPECT_GE(engine.time().realSeconds, 0.095);
}

TEST(RunWindowedTest, AFixedFrameTimeIsAlsoTheRealTimeOfTheRun) {
    testing_support::UseOffscreenVideo();
    Engine engine;
    WindowOptions o;
    o.offscreen = true;
    o.width = 32;
    o.height = 32;
    o.frames = 4;
    o.fixedFrameTime = 0.5f;  // far longer than a frame takes to draw
    const RunResult r = RunWindowed(engine, o);
    ASSERT_TRUE(r.ok()) << r.error;
    // Real time takes the full 0.5 s per frame, without the 1/3 s limit on game time. Halves add
    // up exactly in binary, so 2.0 can be compared this strictly.
    EXPECT_DOUBLE_EQ(engine.time().realSeconds, 2.0) << "waits in real seconds see the same frames every run";
}

TEST(RunWindowedTest, ChoosesTheScreenshotFrameAndReportsWhatFailed) {
    struct Case {
        int frames, shotFrame, expected;
    };
    // A chosen screenshot frame wins, even with no frame count. Without one it is the last frame,
    // and with neither it is frame 1.
    for (const Case c : {Case{10, 0, 10}, Case{10, 4, 4}, Case{0, 0, 1}, Case{0, 7, 7}}) {
        WindowOptions o;
        o.frames = c.frames;
        o.screenshotFrame = c.shotFrame;
        EXPECT_EQ(ScreenshotFrameFor(o), c.expected);
    }
    testing_support::UseOffscreenVideo();
    Engine engine;
    WindowOptions o;
    o.offscreen = true;
    o.width = 16;
    o.height = 16;
    o.frames = 2;
    o.screenshotFile = ::testing::TempDir() + "no-such-folder/shot.png";
    const std::string missing = RunWindowed(engine, o).error;
    EXPECT_NE(missing.find("no-such-folder/shot.png"), std::string::npos) << missing;
    EXPECT_NE(missing.find("No such file or directory"), std::string::npos) << missing;
    o.screenshotFile = ::testing::TempDir() + "late.png";
    // The run has only two frames, so frame 5 never comes; that must be reported as an error
    // instead of passing without a picture.
    o.screenshotFrame = 5;
    EXPECT_NE(RunWindowed(engine, o).error.find("before frame 5"), std::string::npos);
}

TEST(RunWindowedTest, WritesTheScreenshotsAskedForAfterAFrameAndStopsAtOneItCannotWrite) {
    testing_support::UseOffscreenVideo();
    Engine engine;
    auto* probe = engine.scene().CreateObject("Probe")->AddComponent<FrameProbe>();
    const std::string dir = ::testing::TempDir();
    for (const char* name : {"due_2.png", "due_4.png"})
        std::filesystem::remove(dir + name);
    WindowOptions o;
    o.offscreen = true;
    o.width = 24;
    o.height = 16;
    o.frames = 5;
    // Asked once per frame, after it ran: frames 2 and 4 want a picture.
    o.screenshotDue = [&]() -> std::string {
        return probe->updates % 2 == 0 ? dir + "due_" + std::to_string(probe->updates) + ".png" : "";
    };
    RunResult r = RunWindowed(engine, o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.dueScreenshotsWritten, (std::vector<std::string>{dir + "due_2.png", dir + "due_4.png"}));
    for (const char* name : {"due_2.png", "due_4.png"}) {
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load((dir + name).c_str(), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr) << name;
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 16);
        stbi_image_free(pixels);
    }

    // The second run uses the same engine and probe, whose count stands at 5; from zero, the
    // failing path comes up at frame 2.
    probe->updates = 0;
    o.screenshotDue = [&]() -> std::string {
        return probe->updates == 2 ? dir + "no-such-folder/x.png" : "";
    };
    r = RunWindowed(engine, o);
    EXPECT_NE(r.error.find("no-such-folder/x.png"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("No such file or directory"), std::string::npos) << r.error;
    // The frame had already run when its picture failed, so it counts, and the remaining three do
    // not run.
    EXPECT_EQ(r.framesRun, 2) << "the run stops at the picture it could not write";
    EXPECT_TRUE(r.dueScreenshotsWritten.empty());
}
