#include "GameRun.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/ads/AdMediation.h"
#include "engine/analytics/AnalyticsClient.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/ContentError.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/WindowLoop.h"
#include "game/Registration.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/PlayRecorder.h"
#include "game/autoplay/PlayReplayer.h"
#include "game/autoplay/Registration.h"
#include "game/autoplay/ScreenPilot.h"
#include "game/services/AnalyticsInitializer.h"

using firebrigade::AnalyticsInitializer;
using firebrigade::Autopilot;
using firebrigade::PlayRecorder;
using firebrigade::PlayReplayer;
using firebrigade::ScreenPilot;

namespace {

// Sound goes to the device in a window, and into a buffer nobody listens to in headless runs (the
// sources still play, so the game behaves the same).
void OpenAudio(bool headless) {
    if (!headless && engine::platform::OpenAudioDevice()) return;
    engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>());
}

}  // namespace

void TemporaryDataFolder::Make(const std::string& prefix) {
    Remove();
    path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    engine::Application::SetDataFolder(path_);
}

void TemporaryDataFolder::Remove() {
    if (path_.empty()) return;
    std::error_code ignored;  // what cannot be removed stays behind in the temporary folder
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

GameRun::GameRun(GameOptions options) : options_(std::move(options)) {}

GameRun::~GameRun() = default;

std::unique_ptr<GameRun> GameRun::Start(GameOptions options, int& status) {
    std::unique_ptr<GameRun> run(new GameRun(std::move(options)));
    status = run->SetUp();
    if (status >= 0) return nullptr;
    return run;
}

// Loads the recording, gives the run its data folder (a temporary one unless the player named one)
// with the recorded start progress, and the recorded screen size. -1 when the replay can start.
int GameRun::SetUpReplay() {
    try {
        recording_ = engine::InputRecording::Load(options_.replayFile);
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "firebrigade: %s\n", e.what());
        return 1;
    }
    if (!engine::platform::DataFolderChosenByUser(options_.dataDir)) replayData_.Make("firebrigade-replay-");
    AnalyticsInitializer::offline = true;  // a replay is no play: its events are not reported
    std::string error;
    if (!PlayReplayer::PrepareDataFolder(*recording_, &error)) {
        std::fprintf(stderr, "firebrigade: %s\n", error.c_str());
        return 1;
    }
    if (const std::string warning = PlayReplayer::ContentWarning(*recording_); !warning.empty())
        engine::Log::Warning(warning);
    if (!recording_->frames.empty() && !options_.sizeGiven) {
        options_.window.width = recording_->frames.front().screenWidth;
        options_.window.height = recording_->frames.front().screenHeight;
    }
    return -1;
}

// The files the run will write, asked about before anything loads or is saved: a picture or a
// recording that cannot be written fails at once, not after the level has loaded or been played.
int GameRun::CheckOutputs() const {
    std::vector<std::string> outputs;
    if (!options_.window.screenshotFile.empty()) outputs.push_back(options_.window.screenshotFile);
    for (const auto& cue : options_.cues.cues())
        outputs.push_back(cue.file);
    if (!options_.recordFile.empty()) outputs.push_back(options_.recordFile);
    for (const std::string& file : outputs) {
        std::string error;
        if (!engine::DurableFile::CheckWrite(file, &error)) {
            std::fprintf(stderr, "firebrigade: %s\n", error.c_str());
            return 1;
        }
    }
    return -1;
}

// -1 when the run can start; otherwise the exit status, the reason printed.
int GameRun::SetUp() {
    if (const int status = CheckOutputs(); status >= 0) return status;
    engine::platform::UseDataFolder(options_.dataDir);
    if (!options_.contentDir.empty()) engine::Application::SetContentFolder(options_.contentDir);
    if (!options_.replayFile.empty())
        if (const int status = SetUpReplay(); status >= 0) return status;
    // Told once, at the start, when nothing the game saves can be kept: it plays on all the same. (A
    // replay has chosen its folder by now: the player's is not made for it.)
    engine::Application::DataFolderWritable();
    if (options_.startLevel > 0) {
        std::string error;
        if (!PlayRecorder::StartAtLevel(options_.startLevel, &error)) {
            std::fprintf(stderr, "firebrigade: %s\n", error.c_str());
            return 1;
        }
    }
    firebrigade::RegisterGameTypes();
    firebrigade::RegisterAutoplayTypes();
    OpenAudio(options_.headless);
    runner_ = std::make_unique<engine::content::HeadlessRunner>();
    AttachPlayers();
    try {
        runner_->OpenSceneList();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "firebrigade: %s\n", e.what());
        Finish();
        return 1;
    }
    if (replayer_ && replayer_->frameCount() == 0)
        options_.headless = true;  // a window would run until closed
    if (!options_.headless) OpenWindow();
    if (!window_) GoHeadless();
    return -1;
}

// What plays besides the player, and what watches: the scene log, the autopilot, the ad SDK, the
// recorder or the replayer.
void GameRun::AttachPlayers() {
    engine::Engine& engine = runner_->engine();
    engine.sceneLoadedHooks.push_back([this](engine::Scene& s) {
        std::printf("scene %d opened: %s\n", s.buildIndex(), s.name().c_str());
        std::fflush(stdout);
        options_.cues.SceneReplaced();
    });
    if (options_.autopilot) {
        engine.sceneLoadedHooks.push_back(Autopilot::Attach);
        engine.sceneLoadedHooks.push_back([wait = options_.autopilotWait, pause = options_.autopilotPause,
                                           debugger = options_.autopilotDebugger,
                                           shop = options_.autopilotShop](engine::Scene& s) {
            ScreenPilot::Attach(s, wait, debugger, shop, pause);
        });
    }
    // The ad SDK's callbacks and cards run in the frame; added before the window's GUI pass, so that
    // its cards are drawn inside the GUI frame.
    ads_ = engine::AdMediation::Get().Attach(engine);
    if (!options_.recordFile.empty()) recorder_ = std::make_unique<PlayRecorder>(engine, options_.recordFile);
    if (recording_) {
        replayer_ = std::make_unique<PlayReplayer>(engine, std::move(*recording_));  // not copied
        recording_.reset();
        replayer_->replayer().pace = !options_.headless && !options_.window.offscreen;
    }
}

void GameRun::OpenWindow() {
    engine::platform::WindowOptions window = options_.window;
    window.frames = replayer_ ? static_cast<int>(replayer_->frameCount()) : std::max(options_.frames, 0);
    window.fixedFrameTime = options_.frameTime;
    // The cues end the run once they are all taken, and the one-frame picture too when one is asked.
    window.stopWhen = [this] {
        const bool picturesDone =
            !options_.cues.empty() && options_.cues.done() &&
            (options_.window.screenshotFile.empty() || window_->result().screenshotWritten);
        return Diverged() || SceneFailed() || picturesDone;
    };
    if (!options_.cues.empty())
        window.screenshotDue = [this] {
            return options_.cues.Due(runner_->scene(), runner_->engine().time().unscaledFrameSeconds);
        };
    window_ = std::make_unique<engine::platform::WindowLoop>(runner_->engine(), std::move(window));
    if (window_->Open()) return;
    if (!options_.window.offscreen && options_.window.screenshotFile.empty() && options_.cues.empty()) {
        // No display to open a window on: carry on as a headless run rather than stop.
        std::fprintf(stderr,
                     "firebrigade: no window (%s); running headless instead (--offscreen draws without a "
                     "display)\n",
                     window_->result().error.c_str());
        window_.reset();
    }
    // Otherwise the run ends before its first frame and Shutdown reports why.
}

void GameRun::GoHeadless() {
    options_.headless = true;
    runner_->frameTime = options_.frameTime > 0 ? options_.frameTime : 1.0f / 60.0f;
    headlessFrames_ = replayer_             ? static_cast<int>(replayer_->frameCount())
                      : options_.frames < 0 ? 600
                                            : options_.frames;
}

bool GameRun::Diverged() const {
    return replayer_ && replayer_->diverged();
}

// A scene the game asks for that fails to load leaves the old one running with nowhere to go.
bool GameRun::SceneFailed() const {
    return !runner_->engine().lastSceneError.empty();
}

bool GameRun::Frame() {
    // Where the analytics client has no thread of its own (the browser build), it sends from here.
    engine::AnalyticsClient::DefaultInstance().Pump();
    return window_ ? window_->Frame() : HeadlessFrame();
}

void GameRun::Suspend() {
    engine::AnalyticsClient::DefaultInstance().Flush(std::chrono::milliseconds(0));
}

// The time the page was hidden is not played: the timer goes on from where it stood.
void GameRun::Resume() {
    if (window_) window_->Resume();
}

bool GameRun::HeadlessFrame() {
    const auto goesOn = [this] { return headlessRan_ < headlessFrames_ && !Diverged() && !SceneFailed(); };
    if (!goesOn()) return false;
    engine::Input::BeginFrame();  // as a window does: the last frame's pointer events are done with
    runner_->Step();
    ++headlessRan_;
    return goesOn();
}

engine::platform::FrameApp::Clock::time_point GameRun::NextFrameDue() const {
    Clock::time_point due{};
    if (window_) due = window_->NextFrameDue();
    if (replayer_) due = std::max(due, replayer_->replayer().nextFrameDue());
    return due;
}

int GameRun::Shutdown() {
    if (window_)
        ReportWindowRun();
    else
        ReportHeadlessRun();
    ReportOutcome();
    Finish();
    replayData_.Remove();
    return status_;
}

void GameRun::ReportWindowRun() {
    const engine::platform::RunResult& result = window_->Finish();
    if (!result.ok()) {
        std::fprintf(stderr, "firebrigade: %s\n", result.error.c_str());
        status_ = 1;
    } else if (result.screenshotWritten) {
        std::printf("screenshot written to %s\n", options_.window.screenshotFile.c_str());
    }
    for (const std::string& file : result.dueScreenshotsWritten)
        std::printf("screenshot written to %s\n", file.c_str());
    if (result.ok() && !options_.cues.done()) {
        for (const std::string& text : options_.cues.Pending())
            std::fprintf(stderr, "firebrigade: the run ended before --screenshot-at %s came\n", text.c_str());
        status_ = 1;
    }
    std::printf("ran %d frames: ", result.framesRun);
}

void GameRun::ReportHeadlessRun() const {
    if (replayer_)
        std::printf("replayed %d of %llu frames: ", headlessRan_,
                    static_cast<unsigned long long>(replayer_->frameCount()));
    else
        std::printf("ran %d frames of %.4f s: ", headlessRan_, runner_->frameTime);
}

// Where the run ended, and what the recording and the replay make of it.
void GameRun::ReportOutcome() {
    const engine::Scene& s = runner_->scene();
    std::printf("scene %d (%s), %zu objects, data folder %s\n", s.buildIndex(), s.name().c_str(),
                s.objectCount(), engine::Application::DataFolder().c_str());
    if (SceneFailed()) {
        std::fflush(stdout);
        std::fprintf(stderr, "firebrigade: a scene failed to load: %s\n",
                     runner_->engine().lastSceneError.c_str());
        status_ = 1;
    }
    if (recorder_) {
        std::string error;
        if (recorder_->Finish(&error)) {
            std::printf("recorded %llu frames to %s\n", static_cast<unsigned long long>(recorder_->frames()),
                        options_.recordFile.c_str());
        } else {
            std::fprintf(stderr, "firebrigade: the recording is not written: %s\n", error.c_str());
            status_ = 1;
        }
    }
    if (!replayer_) return;
    const engine::InputReplayer& r = replayer_->replayer();
    if (!replayer_->diverged() && !r.finished()) {
        std::printf("the replay stopped at frame %llu of %llu\n", static_cast<unsigned long long>(r.frame()),
                    static_cast<unsigned long long>(r.frameCount()));
    } else if (replayer_->Finish()) {
        std::printf("the replay matches the recording: %llu frames, %zu marks, the same progress%s\n",
                    static_cast<unsigned long long>(r.frameCount()), r.recording().marks.size(),
                    replayData_.made() ? " (in a temporary data folder, removed at the end)" : "");
    } else {
        std::fprintf(stderr, "firebrigade: the replay went another way than the recording: %s\n",
                     replayer_->divergence().c_str());
        status_ = 1;
    }
}

// Gives queued analytics events a short while to go out; what is not sent stays queued on disk for the
// next run.
void GameRun::Finish() {
    if (finished_) return;
    finished_ = true;
    engine::AudioSystem::Close();
    engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(2));
}
