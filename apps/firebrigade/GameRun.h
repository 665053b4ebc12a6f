#pragma once
// One run of the game as the platform drives it, frame by frame: in a window (the frame loop of
// engine/platform) or headless at a fixed frame time, with the autopilot, a recording or a replay
// attached as the options ask. Shutdown reports the run (frames, the last scene, the recording, the
// replay's verdict), finishes sound and analytics and gives the exit status.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "GameOptions.h"
#include "engine/input/InputRecording.h"
#include "engine/platform/FrameApp.h"

namespace engine {
class ScopedHook;
}
namespace engine::content {
class HeadlessRunner;
}
namespace engine::platform {
class WindowLoop;
}
namespace firebrigade {
class PlayRecorder;
class PlayReplayer;
}  // namespace firebrigade

// A data folder of the run's own in the system's temporary folder, removed when the run ends: a
// replay without a folder named must not touch the player's progress.
class TemporaryDataFolder {
  public:
    TemporaryDataFolder() = default;
    ~TemporaryDataFolder() { Remove(); }
    TemporaryDataFolder(const TemporaryDataFolder&) = delete;
    TemporaryDataFolder& operator=(const TemporaryDataFolder&) = delete;

    // Makes an empty folder named after `prefix` and the process and makes it the data folder.
    void Make(const std::string& prefix);
    void Remove();
    bool made() const { return !path_.empty(); }

  private:
    std::filesystem::path path_;
};

class GameRun final : public engine::platform::FrameApp {
  public:
    // Sets the run up: the data and content folders, the replay or the start level, the game's types,
    // the sound, the first scene and the window. Null when the run cannot start, with the reason
    // printed and the exit status in `status`.
    static std::unique_ptr<GameRun> Start(GameOptions options, int& status);
    ~GameRun() override;

    bool Frame() override;
    // The page was hidden: what is queued for analytics goes out now (progress is saved as it is made).
    void Suspend() override;
    void Resume() override;
    int Shutdown() override;
    Clock::time_point NextFrameDue() const override;

  private:
    explicit GameRun(GameOptions options);
    int CheckOutputs() const;
    int SetUpReplay();
    int SetUp();
    void AttachPlayers();
    void OpenWindow();
    void GoHeadless();
    bool HeadlessFrame();
    bool Diverged() const;
    bool SceneFailed() const;
    void ReportWindowRun();
    void ReportHeadlessRun() const;
    void ReportOutcome();
    void Finish();

    GameOptions options_;
    std::optional<engine::InputRecording> recording_;
    TemporaryDataFolder replayData_;
    std::unique_ptr<engine::content::HeadlessRunner> runner_;
    std::unique_ptr<engine::ScopedHook> ads_;
    std::unique_ptr<firebrigade::PlayRecorder> recorder_;
    std::unique_ptr<firebrigade::PlayReplayer> replayer_;
    std::unique_ptr<engine::platform::WindowLoop> window_;  // null in a headless run
    int headlessFrames_ = 0, headlessRan_ = 0;
    int status_ = 0;
    bool finished_ = false;
};
