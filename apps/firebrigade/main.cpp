// The game's main program: opens the scene list at scene 0 and runs the frame loop, in a window or
// headless at a fixed frame time.
//
//   firebrigade [--headless] [--offscreen] [--frames N] [--frame-time S] [--screenshot FILE]
//               [--screenshot-frame K] [--screenshot-at MOMENT[+S]=FILE ...] [--width W] [--height H]
//               [--data-dir DIR] [--content-dir DIR]
//               [--autopilot [--autopilot-wait S] [--autopilot-debugger] [--autopilot-shop]]
//               [--start-level N] [--record FILE] [--replay FILE]
//
// Exit status: 0 done, 1 when a scene fails to load (the first one, or one the game opens later:
// the run stops there), 2 for arguments it cannot use.

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "apps/common/CommandLine.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/render/RunWindowed.h"
#include "engine/services/AdMediation.h"
#include "engine/services/AnalyticsClient.h"
#include "game/Registration.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/PictureCues.h"
#include "game/autoplay/PlayRecorder.h"
#include "game/autoplay/PlayReplayer.h"
#include "game/autoplay/Registration.h"
#include "game/autoplay/ScreenPilot.h"
#include "game/services/AnalyticsInitializer.h"

namespace {

// Sound goes to the device in a window, and into a buffer nobody listens to in headless runs (the
// sources still play, so the game behaves the same).
void OpenAudio(bool headless) {
    if (!headless && engine::AudioSystem::Open(std::make_unique<engine::SdlAudioBackend>())) return;
    engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>());
}

// Gives queued analytics events a short while to go out; what is not sent stays queued on disk for the
// next run.
void Finish() {
    engine::AudioSystem::Close();
    engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(2));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Fire Brigade"};
    bool headless = false;
    engine::render::WindowOptions window;
    int frames = -1;
    float frameTime = 0;
    std::string dataDir, contentDir;
    bool autopilot = false;
    float autopilotWait = 0;
    bool autopilotDebugger = false;
    bool autopilotShop = false;
    app.add_flag("--headless", headless, "run without a window or drawing, at a fixed frame time");
    app.add_flag("--offscreen", window.offscreen, "draw without a display (for screenshots)");
    app.add_option("--frames", frames,
                   "number of frames to run (headless default: 600; window: until closed)")
        ->check(CLI::Range(0, 1000000000));
    app.add_option("--frame-time", frameTime,
                   "seconds per frame (headless default 1/60; window default: real time)")
        ->check(CommandLine::FiniteNumber())
        ->check(CLI::Range(0.0001f, 1.0f));
    app.add_option("--screenshot", window.screenshotFile, "write a PNG of one frame to FILE")
        ->check(CommandLine::NotEmpty());
    app.add_option("--screenshot-frame", window.screenshotFrame, "the frame to take (default: the last one)")
        ->check(CLI::Range(1, 1000000000));
    std::vector<std::string> cueTexts;
    app.add_option("--screenshot-at", cueTexts,
                   "write a PNG when something happens: MOMENT[+SECONDS]=FILE, MOMENT one of menu, play, "
                   "halfway, won, success; the run ends once all are taken")
        ->check(CommandLine::NotEmpty());
    app.add_option("--width", window.width, "window width in pixels")->check(CLI::Range(64, 8192));
    app.add_option("--height", window.height, "window height in pixels")->check(CLI::Range(64, 8192));
    app.add_option("--data-dir", dataDir,
                   "folder for saved progress and queued analytics (default: per-user)")
        ->check(CommandLine::NotEmpty());
    app.add_option("--content-dir", contentDir, "folder holding scenes.json and the content files")
        ->check(CLI::ExistingDirectory);
    app.add_flag("--autopilot", autopilot,
                 "let the game play by itself: the screens' buttons, and the fire engine to the fires");
    app.add_option("--autopilot-wait", autopilotWait,
                   "seconds of play before the autopilot steers (to watch the timer run out)")
        ->check(CLI::Range(0.0f, 100000.0f));
    app.add_flag("--autopilot-debugger", autopilotDebugger,
                 "first hold the level badge until the ad debugger opens, then close it");
    app.add_flag("--autopilot-shop", autopilotShop,
                 "buy firemen and faster fire fighting in the menu with the banked money");
    std::string recordFile, replayFile;
    int startLevel = 0;
    app.add_option("--record", recordFile,
                   "write what the player does to FILE, to be played again with --replay");
    app.add_option("--start-level", startLevel,
                   "start at level N from a fresh progress (the data folder must hold none)")
        ->check(CLI::Range(1, 1000));
    app.add_option("--replay", replayFile, "play a recording back frame for frame, headless or in a window");
    if (const int status = CommandLine::Parse(app, argc, argv); status >= 0) return status;
    if (!replayFile.empty() && (autopilot || frames >= 0 || frameTime > 0 || !recordFile.empty())) {
        std::fprintf(stderr,
                     "firebrigade: --replay runs the recorded frames at the recorded times with the "
                     "recorded input; it takes no --autopilot, --frames, --frame-time or --record\n");
        return CommandLine::kBadArguments;
    }
    if (headless && (!window.screenshotFile.empty() || !cueTexts.empty())) {
        std::fprintf(stderr,
                     "firebrigade: --screenshot needs drawing; use --offscreen instead of --headless\n");
        return CommandLine::kBadArguments;
    }
    firebrigade::PictureCues cues;
    for (const std::string& text : cueTexts) {
        std::string error;
        if (!cues.Add(text, &error)) {
            std::fprintf(stderr, "firebrigade: --screenshot-at %s\n", error.c_str());
            return CommandLine::kBadArguments;
        }
    }

    if (!dataDir.empty()) engine::Application::SetDataFolder(dataDir);
    if (!contentDir.empty()) engine::Application::SetContentFolder(contentDir);

    // A replay starts from the recorded progress and must not touch the player's own: without a
    // data folder named it runs in a temporary one.
    std::optional<engine::InputRecording> recording;
    std::filesystem::path replayData;
    if (!replayFile.empty()) {
        try {
            recording = engine::InputRecording::Load(replayFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "firebrigade: %s\n", e.what());
            return 1;
        }
        if (dataDir.empty() && !std::getenv("FIREBRIGADE_DATA_DIR")) {
            replayData =
                std::filesystem::temp_directory_path() / ("firebrigade-replay-" + std::to_string(::getpid()));
            std::filesystem::remove_all(replayData);
            engine::Application::SetDataFolder(replayData);
        }
        firebrigade::AnalyticsInitializer::offline =
            true;  // a replay is no play: its events are not reported
        std::string error;
        if (!firebrigade::PlayReplayer::PrepareDataFolder(*recording, &error)) {
            std::fprintf(stderr, "firebrigade: %s\n", error.c_str());
            return 1;
        }
        if (const std::string warning = firebrigade::PlayReplayer::ContentWarning(*recording);
            !warning.empty())
            engine::Log::Warning(warning);
        if (!recording->frames.empty() && !app.count("--width") && !app.count("--height")) {
            window.width = recording->frames.front().screenWidth;
            window.height = recording->frames.front().screenHeight;
        }
    }
    if (startLevel > 0) {
        std::string error;
        if (!firebrigade::PlayRecorder::StartAtLevel(startLevel, &error)) {
            std::fprintf(stderr, "firebrigade: %s\n", error.c_str());
            return 1;
        }
    }
    firebrigade::RegisterGameTypes();
    firebrigade::RegisterAutoplayTypes();
    OpenAudio(headless);

    engine::content::HeadlessRunner runner;
    runner.engine().sceneLoadedHooks.push_back([](engine::Scene& s) {
        std::printf("scene %d opened: %s\n", s.buildIndex(), s.name().c_str());
        std::fflush(stdout);
    });
    if (autopilot) {
        runner.engine().sceneLoadedHooks.push_back(firebrigade::Autopilot::Attach);
        runner.engine().sceneLoadedHooks.push_back([=](engine::Scene& s) {
            firebrigade::ScreenPilot::Attach(s, autopilotWait, autopilotDebugger, autopilotShop);
        });
    }
    // The ad SDK's callbacks and cards run in the frame; added before the window's GUI pass, so that
    // its cards are drawn inside the GUI frame.
    const auto ads = engine::AdMediation::Get().Attach(runner.engine());
    std::unique_ptr<firebrigade::PlayRecorder> recorder;
    std::unique_ptr<firebrigade::PlayReplayer> replayer;
    if (!recordFile.empty())
        recorder = std::make_unique<firebrigade::PlayRecorder>(runner.engine(), recordFile);
    if (recording) {
        replayer = std::make_unique<firebrigade::PlayReplayer>(runner.engine(), *recording);
        replayer->replayer().pace = !headless && !window.offscreen;
    }
    const auto replayDiverged = [&replayer] { return replayer && replayer->diverged(); };
    int status = 0;
    try {
        runner.OpenSceneList();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "firebrigade: %s\n", e.what());
        Finish();
        return 1;
    }

    if (replayer && replayer->frameCount() == 0) headless = true;  // a window would run until closed
    // A scene the game asks for that fails to load leaves the old one running with nowhere to go.
    const engine::Engine& running = runner.engine();
    const auto sceneFailed = [&running] { return !running.lastSceneError.empty(); };
    if (!headless) {
        window.frames = replayer ? static_cast<int>(replayer->frameCount()) : frames < 0 ? 0 : frames;
        window.fixedFrameTime = frameTime;
        window.stopWhen = [&] { return replayDiverged() || sceneFailed() || (!cues.empty() && cues.done()); };
        if (!cues.empty())
            window.screenshotDue = [&] {
                return cues.Due(runner.scene(), running.time().unscaledFrameSeconds);
            };
        const engine::render::RunResult result = engine::render::RunWindowed(runner.engine(), window);
        if (!result.ok() && result.framesRun == 0 && !window.offscreen && window.screenshotFile.empty() &&
            cues.empty()) {
            // No display to open a window on: carry on as a headless run rather than stop.
            std::fprintf(stderr,
                         "firebrigade: no window (%s); running headless instead (--offscreen draws "
                         "without a display)\n",
                         result.error.c_str());
            headless = true;
        } else if (!result.ok()) {
            std::fprintf(stderr, "firebrigade: %s\n", result.error.c_str());
            status = 1;
        } else if (result.screenshotWritten) {
            std::printf("screenshot written to %s\n", window.screenshotFile.c_str());
        }
        for (const std::string& file : result.dueScreenshotsWritten)
            std::printf("screenshot written to %s\n", file.c_str());
        if (result.ok() && !cues.done()) {
            for (const std::string& text : cues.Pending())
                std::fprintf(stderr, "firebrigade: the run ended before --screenshot-at %s came\n",
                             text.c_str());
            status = 1;
        }
        if (!headless) std::printf("ran %d frames: ", result.framesRun);
    }
    if (headless) {
        runner.frameTime = frameTime > 0 ? frameTime : 1.0f / 60.0f;
        if (frames < 0) frames = 600;
        if (replayer) frames = static_cast<int>(replayer->frameCount());
        int ran = 0;
        for (; ran < frames && !replayDiverged() && !sceneFailed(); ++ran) {
            engine::Input::BeginFrame();  // as a window does: the last frame's pointer events are done with
            runner.Step();
        }
        if (replayer)
            std::printf("replayed %d of %llu frames: ", ran,
                        static_cast<unsigned long long>(replayer->frameCount()));
        else
            std::printf("ran %d frames of %.4f s: ", ran, runner.frameTime);
    }
    const engine::Scene& s = runner.scene();
    std::printf("scene %d (%s), %zu objects, data folder %s\n", s.buildIndex(), s.name().c_str(),
                s.objectCount(), engine::Application::DataFolder().c_str());
    if (sceneFailed()) {
        std::fflush(stdout);
        std::fprintf(stderr, "firebrigade: a scene failed to load: %s\n", running.lastSceneError.c_str());
        status = 1;
    }
    if (recorder) {
        std::string error;
        if (recorder->Finish(&error)) {
            std::printf("recorded %llu frames to %s\n", static_cast<unsigned long long>(recorder->frames()),
                        recordFile.c_str());
        } else {
            std::fprintf(stderr, "firebrigade: the recording is not written: %s\n", error.c_str());
            status = 1;
        }
    }
    if (replayer) {
        const engine::InputReplayer& r = replayer->replayer();
        if (!replayer->diverged() && !r.finished()) {
            std::printf("the replay stopped at frame %llu of %llu\n",
                        static_cast<unsigned long long>(r.frame()),
                        static_cast<unsigned long long>(r.frameCount()));
        } else if (replayer->Finish()) {
            std::printf("the replay matches the recording: %llu frames, %zu marks, the same progress%s\n",
                        static_cast<unsigned long long>(r.frameCount()), r.recording().marks.size(),
                        replayData.empty() ? "" : " (in a temporary data folder, removed at the end)");
        } else {
            std::fprintf(stderr, "firebrigade: the replay went another way than the recording: %s\n",
                         replayer->divergence().c_str());
            status = 1;
        }
    }
    Finish();
    if (!replayData.empty()) std::filesystem::remove_all(replayData);
    return status;
}
