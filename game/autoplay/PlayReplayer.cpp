/*
 * Feeds a recording back into the engine and notes where the play departs from it.
 * PrepareDataFolder and ContentWarning compare the surroundings with the recording beforehand. The
 * constructor then connects the steering tap, a check at the start of each frame and the marks to
 * the replayer, and Finish settles what can be compared only at the end.
 */
#include "game/autoplay/PlayReplayer.h"

#include <filesystem>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/gui/ScopedHook.h"
#include "game/autoplay/PlayState.h"
#include "game/crew/Joystick.h"

namespace firebrigade {

PlayReplayer::PlayReplayer(engine::Engine& engine, engine::InputRecording recording)
    : engine_(engine), replayer_(engine, std::move(recording)) {
    // The axes passed in are dropped. The recorded sample goes both to the stick and back to the
    // caller, one sample per call, so an extra or missing call would shift the steering that
    // follows.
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
    Joystick::SetSteeringTap({});
}

bool PlayReplayer::PrepareDataFolder(const engine::InputRecording& recording, std::string* error) {
    using Status = engine::DurableFile::ReadStatus;
    const std::filesystem::path folder = engine::Application::DataFolder();
    auto refuse = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // Every file is looked at before any is written, so that a refusal leaves the folder as it was.
    std::vector<std::string> missing;
    for (const std::string& name : PlayState::DataFileNames()) {
        const auto read = PlayState::ReadDataFile(name);
        const auto recorded = recording.startFiles.find(name);
        // A file absent both here and in the recording needs nothing; one that is absent only here
        // is written further down.
        if (read.status == Status::Missing) {
            if (recorded != recording.startFiles.end()) missing.push_back(name);
            continue;
        }
        // A file that exists but cannot be read is refused rather than treated as missing, since
        // writing over it could lose progress.
        if (!read.ok()) return refuse(read.error);
        if (recorded == recording.startFiles.end() || recorded->second != read.bytes)
            return refuse("the data folder " + folder.string() + " holds a " + name +
                          " other than the one the play started with; replay into an empty folder "
                          "(--data-dir) so that no progress is overwritten");
    }
    for (const std::string& name : missing) {
        std::string why;
        // The refusals above come before any write, but a failure here can leave earlier files of
        // the list written.
        if (!engine::DurableFile::Write(folder / name, recording.startFiles.at(name),
                                        engine::DurableFile::kDefaultMode, &why))
            return refuse(why);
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
    // Comes before the file comparison, so that a mark still expected is noted ahead of a
    // differing progress file.
    replayer_.Finish();
    marks_.reset();
    const auto now = PlayState::DataFiles();
    for (const std::string& name : PlayState::DataFileNames()) {
        const auto recorded = replayer_.recording().endFiles.find(name);
        const auto here = now.find(name);
        // Same means absent on both sides, or present on both with equal bytes. A file that the
        // recorded play did not leave counts as a difference.
        const bool same = (recorded == replayer_.recording().endFiles.end())
                              ? here == now.end()
                              : here != now.end() && here->second == recorded->second;
        if (!same) replayer_.Diverge("at the end: " + name + " differs from the one the recorded play left");
    }
    return !replayer_.diverged();
}

}  // namespace firebrigade
