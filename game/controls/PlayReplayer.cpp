/*
 * Plays a recorded run back by answering each steering read with the next recorded sample, while
 * marks and per-frame state checks go to the replayer for comparison. PrepareDataFolder belongs
 * before the play starts, because it brings the data folder to the recorded starting state. Finish
 * then compares the files left behind and returns whether the whole run matched.
 */
#include "game/controls/PlayReplayer.h"

#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/gui/ScopedHook.h"
#include "game/controls/PlayState.h"
#include "game/crew/Joystick.h"

PlayReplayer::PlayReplayer(engine::Engine& engine, const engine::InputRecording& recording)
    : engine_(engine), replayer_(engine, recording) {
    // Each Steering() call takes one sample, so the replay stays in step only while the game reads
    // the stick as often as it did when recorded. The sample also goes into the stick itself, so
    // direct readers of its axes see it too.
    Joystick::SetSteeringTap([this](Joystick& stick, engine::Vector2) {
        const engine::Vector2 axes = replayer_.NextSample();
        stick.SetAxes(axes.x, axes.y);
        return axes;
    });
    replayer_.frameStarted = [this](uint64_t) { replayer_.Check(PlayState::Check(engine_.scene())); };
    marks_ = PlayState::WatchMarks(engine, [this](const std::string& text) {
        replayer_.Mark(text);
        if (text.starts_with("level "))
            engine::Log::Info("frame " + std::to_string(replayer_.frame()) + ": " + text);
    });
}

PlayReplayer::~PlayReplayer() {
    // The tap is a static function that captured this object, so it must be gone before the object
    // is.
    Joystick::SetSteeringTap({});
}

bool PlayReplayer::PrepareDataFolder(const engine::InputRecording& recording, std::string* error) {
    const std::filesystem::path folder = engine::Application::DataFolder();
    const auto present = PlayState::DataFiles();
    for (const std::string& name : PlayState::DataFileNames()) {
        const auto recorded = recording.startFiles.find(name);
        const auto here = present.find(name);
        if (here == present.end()) continue;
        // A file the recording did not start with is refused just like one with different bytes.
        if (recorded == recording.startFiles.end() || recorded->second != here->second) {
            if (error)
                *error = "the data folder " + folder.string() + " holds a " + name +
                         " other than the one the play started with; replay into an empty folder "
                         "(--data-dir) so that no progress is overwritten";
            return false;
        }
    }
    // Writing starts only after every name has passed, so a conflict leaves the folder untouched.
    for (const auto& [name, bytes] : recording.startFiles) {
        if (present.count(name)) continue;
        std::ofstream out(folder / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (error) *error = "cannot write " + (folder / name).string();
            return false;
        }
    }
    return true;
}

std::string PlayReplayer::ContentWarning(const engine::InputRecording& recording) {
    if (engine::InputRecording::FolderDigest(engine::Application::ContentFolder()) == recording.contentDigest)
        return {};
    return "the content folder " + engine::Application::ContentFolder().string() +
           " differs from the one the play was recorded with; the replay may go another way";
}

bool PlayReplayer::Finish() {
    replayer_.Finish();
    marks_.reset();
    const auto now = PlayState::DataFiles();
    for (const std::string& name : PlayState::DataFileNames()) {
        const auto recorded = replayer_.recording().endFiles.find(name);
        const auto here = now.find(name);
        // A file missing from the recorded end must be missing now too; otherwise both must exist
        // with equal bytes.
        const bool same = (recorded == replayer_.recording().endFiles.end())
                              ? here == now.end()
                              : here != now.end() && here->second == recorded->second;
        if (!same) replayer_.Diverge("at the end: " + name + " differs from the one the recorded play left");
    }
    return !replayer_.diverged();
}
