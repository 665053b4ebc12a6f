#include "game/flow/SaveLoad.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "game/flow/SaveStream.h"
#include "game/services/AnalyticsInitializer.h"

namespace firebrigade {

namespace {

using engine::DurableFile;

// What the store remembers for the rest of the run, by file path (the data folder may change):
// the first-session reports it made, the files it must not write over, the warnings it gave.
struct Run {
    std::set<std::string> firstSessionReported;
    std::map<std::string, std::string> held;
    std::set<std::string> warned;
};
Run& ThisRun() {
    static Run run;
    return run;
}

void WarnOnce(const std::string& text) {
    if (ThisRun().warned.insert(text).second) engine::Log::Warning(text);
}

// From now on this run plays without saving over `path`; says so once.
void Hold(const std::string& path, const std::string& why) {
    ThisRun().held[path] = why;
    WarnOnce(
        fmt::format("{}; the file is left as it is, and this run plays from the defaults without "
                    "saving the progress",
                    why));
}

void SaveRecord(const GameData& data) {
    SaveLoad::Save(data.currentLvl, data.currentGold, data.currentFiremen, data.fireFightSpeed,
                   data.sessionCount);
}

enum class Change { Set, Add };

// Every single-field operation: load the record, change one field, store all five.
void Update(int GameData::*field, Change change, int value) {
    GameData data = SaveLoad::Load();
    data.*field = change == Change::Set ? value : GameData::WrappingAdd(data.*field, value);
    SaveRecord(data);
}

}  // namespace

std::string SaveLoad::Path() {
    return engine::Application::DataFolder() + kFileName;
}

void SaveLoad::Save(int currentLvl, int currentGold, int currentFiremen, int fireFightSpeed,
                    int sessionCount) {
    const std::string path = Path();
    // Whatever is there could not be read or kept aside: writing would lose it.
    if (ThisRun().held.contains(path)) return;
    const auto bytes =
        SaveStream::Encode(GameData(currentLvl, currentGold, currentFiremen, fireFightSpeed, sessionCount));
    std::string error;
    if (!DurableFile::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            DurableFile::kDefaultMode, &error) &&
        !engine::Application::InToldDataFolder(path))
        WarnOnce(fmt::format("Cannot save the progress ({}); the previous progress is kept", error));
}

GameData SaveLoad::Load() {
    const std::string path = Path();
    Run& run = ThisRun();
    auto file = DurableFile::Read(path, kMaxFileSize);
    if (file.status == DurableFile::ReadStatus::Missing) {
        // Once per run: in a folder that cannot be written the file stays missing at every Load.
        if (run.firstSessionReported.insert(path).second) AnalyticsInitializer::SendFirstSessionEvent();
        SaveRecord(GameData::Defaults());
        file = DurableFile::Read(path, kMaxFileSize);
        // The defaults could not be written just now (the warning says why): play on from them.
        if (file.status == DurableFile::ReadStatus::Missing) return GameData::Defaults();
    }

    // Only a regular file that was read is judged; anything else may be a passing fault (permissions,
    // too many open files, a disk error) or not the store's to touch, and is left alone.
    if (file.status == DurableFile::ReadStatus::NotRegular ||
        file.status == DurableFile::ReadStatus::Failed) {
        Hold(path, fmt::format("Cannot read the saved progress ({})", file.error));
        return GameData::Defaults();
    }
    // Bytes after the record are ignored, so the start of a file larger than the limit is enough.
    std::string problem;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
    if (auto data = SaveStream::Decode({bytes, file.bytes.size()}, &problem)) {
        run.held.erase(path);
        return *data;
    }
    if (file.status == DurableFile::ReadStatus::TooLarge) problem = file.error;
    // Damaged: kept aside under a new name, and the defaults take its place.
    std::string error;
    const auto aside = DurableFile::KeepAside(path, &error);
    if (aside.empty()) {
        Hold(path, fmt::format("The saved progress in {} is damaged ({}) and cannot be moved aside ({})",
                               path, problem, error));
        return GameData::Defaults();
    }
    run.held.erase(path);
    engine::Log::Warning(fmt::format(
        "The saved progress in {} is damaged ({}); it is kept as {}, and play goes on from the defaults",
        path, problem, aside.string()));
    SaveRecord(GameData::Defaults());
    return GameData::Defaults();
}

void SaveLoad::SaveLvl(int currentLvl) {
    Update(&GameData::currentLvl, Change::Set, currentLvl);
}
void SaveLoad::SaveMoney(int currentGold) {
    Update(&GameData::currentGold, Change::Set, currentGold);
}
void SaveLoad::SaveFiremenCount(int currentFiremen) {
    Update(&GameData::currentFiremen, Change::Set, currentFiremen);
}
void SaveLoad::SaveFireFightSpeed(int fireFightSpeed) {
    Update(&GameData::fireFightSpeed, Change::Set, fireFightSpeed);
}
void SaveLoad::IncreaseLvl(int currentLvl) {
    Update(&GameData::currentLvl, Change::Add, currentLvl);
}
void SaveLoad::IncreaseMoney(int currentGold) {
    Update(&GameData::currentGold, Change::Add, currentGold);
}
void SaveLoad::IncreaseFiremenCount(int currentFiremen) {
    Update(&GameData::currentFiremen, Change::Add, currentFiremen);
}
void SaveLoad::IncreaseFireFightSpeed(int fireFightSpeed) {
    Update(&GameData::fireFightSpeed, Change::Add, fireFightSpeed);
}
void SaveLoad::IncreaseSessionCount() {
    Update(&GameData::sessionCount, Change::Add, 1);
}

}  // namespace firebrigade
