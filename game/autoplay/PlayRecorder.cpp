/*
 * Gathers a play into a recording and saves it. The constructor stores the content digest and the
 * progress files as found, then connects the steering tap, the frame start and the marks, which
 * feed samples, check values and outcomes to the recorder while the game runs. Finish disconnects
 * the tap and the marks, adds the closing progress and writes the file.
 */
#include "game/autoplay/PlayRecorder.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/gui/ScopedHook.h"
#include "game/autoplay/PlayState.h"
#include "game/crew/Joystick.h"
#include "game/flow/SaveLoad.h"

namespace firebrigade {

PlayRecorder::PlayRecorder(engine::Engine& engine, std::filesystem::path file)
    : engine_(engine), file_(std::move(file)), recorder_(engine) {
    engine::InputRecording& rec = recorder_.recording();
    rec.contentDigest = engine::InputRecording::FolderDigest(engine::Application::ContentFolder());
    rec.startFiles = PlayState::DataFiles();
    Joystick::SetSteeringTap([this](Joystick&, engine::Vector2 axes) { return recorder_.AddSample(axes); });
    recorder_.frameStarted = [this](uint64_t frame) {
        if (frame % PlayState::kCheckEvery == 0) recorder_.SetCheck(PlayState::Check(engine_.scene()));
    };
    marks_ = PlayState::WatchMarks(engine, [this](const std::string& text) {
        recorder_.AddMark(text);
        if (text.starts_with("level "))
            engine::Log::Info("frame " + std::to_string(recorder_.frame()) + ": " + text);
    });
}

PlayRecorder::~PlayRecorder() {
    // The tap captures this object, so it must be gone before the object is, also when Finish was
    // never called.
    Joystick::SetSteeringTap({});
}

// Has to run before the constructor, which reads the progress files at once and would otherwise
// record a start without this level.
bool PlayRecorder::StartAtLevel(int level, std::string* error) {
    if (std::filesystem::exists(SaveLoad::Path())) {
        if (error)
            *error = "the data folder " + engine::Application::DataFolder() +
                     " already holds progress; a start at level " + std::to_string(level) +
                     " begins from a fresh one (use an empty --data-dir)";
        return false;
    }
    const GameData fresh = GameData::Defaults();
    SaveLoad::Save(level, fresh.currentGold, fresh.currentFiremen, fresh.fireFightSpeed, fresh.sessionCount);
    return true;
}

bool PlayRecorder::Finish(std::string* error) {
    recorder_.Stop();
    Joystick::SetSteeringTap({});
    marks_.reset();
    recorder_.recording().endFiles = PlayState::DataFiles();
    return engine::InputRecording::Save(recorder_.recording(), file_, error);
}

}  // namespace firebrigade
