// The desktop driver: frames until the app says the run is over, the waits it asks for between them,
// and one Shutdown whose status is the program's.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/FrameApp.h"

using engine::platform::FrameApp;
using engine::platform::RunDriver;
using namespace std::chrono_literals;

namespace {

// What the driver did to a ScriptedApp, kept beyond the app's life.
struct Calls {
    std::vector<std::string> log;
    std::vector<FrameApp::Clock::time_point> frameStarts;
};

// Logs every call the driver makes; the run is over after `frames` frames, and each frame asks for
// the next one `gap` after its start.
class ScriptedApp final : public FrameApp {
  public:
    ScriptedApp(Calls& calls, int frames, Clock::duration gap = {})
        : calls_(calls), frames_(frames), gap_(gap) {}
    ~ScriptedApp() override { calls_.log.push_back("gone"); }

    bool Frame() override {
        calls_.log.push_back("frame");
        calls_.frameStarts.push_back(Clock::now());
        return static_cast<int>(calls_.frameStarts.size()) < frames_;
    }
    void Suspend() override { calls_.log.push_back("suspend"); }
    void Resume() override { calls_.log.push_back("resume"); }
    int Shutdown() override {
        calls_.log.push_back("shutdown");
        return 7;
    }
    Clock::time_point NextFrameDue() const override {
        return gap_ > Clock::duration::zero() ? calls_.frameStarts.back() + gap_ : Clock::time_point{};
    }

  private:
    Calls& calls_;
    const int frames_;
    const Clock::duration gap_;
};

}  // namespace

TEST(RunDriver, RunsFramesUntilTheAppEndsThenShutsItDownOnceAndReturnsItsStatus) {
    struct Case {
        int frames;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {1, {"frame", "shutdown", "gone"}},
        {3, {"frame", "frame", "frame", "shutdown", "gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Calls calls;
        EXPECT_EQ(RunDriver(std::make_unique<ScriptedApp>(calls, c.frames)), 7);
        EXPECT_EQ(calls.log, c.log) << "the desktop never suspends or resumes";
    }
    EXPECT_EQ(RunDriver(nullptr), 1);
}

TEST(RunDriver, StartsEachFrameNoEarlierThanTheAppSaysItIsDue) {
    Calls calls;
    EXPECT_EQ(RunDriver(std::make_unique<ScriptedApp>(calls, 3, 30ms)), 7);
    ASSERT_EQ(calls.frameStarts.size(), 3u);
    EXPECT_GE(calls.frameStarts[1] - calls.frameStarts[0], 30ms);
    EXPECT_GE(calls.frameStarts[2] - calls.frameStarts[1], 30ms);
}
