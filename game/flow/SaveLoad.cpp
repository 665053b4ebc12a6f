#include "game/flow/SaveLoad.h"

#include <fmt/format.h>

#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "game/flow/SaveStream.h"
#include "game/services/AnalyticsInitializer.h"

namespace {

using engine::DurableFile;

// Larger than any stream this store could mean; a bigger file is not read into memory.
constexpr std::size_t kMaxFileSize = 1 << 20;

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
    const auto bytes =
        SaveStream::Encode(GameData(currentLvl, currentGold, currentFiremen, fireFightSpeed, sessionCount));
    std::string error;
    if (!DurableFile::Write(
            Path(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
        engine::Log::Warning(
            fmt::format("Cannot save the progress ({}); the previous progress is kept", error));
}

GameData SaveLoad::Load() {
    const std::string path = Path();
    auto file = DurableFile::Read(path, kMaxFileSize);
    if (file.status == DurableFile::ReadStatus::Missing) {
        AnalyticsInitializer::SendFirstSessionEvent();
        SaveRecord(GameData::Defaults());
        file = DurableFile::Read(path, kMaxFileSize);
        // The defaults could not be written just now (the warning says why): play on from them.
        if (file.status == DurableFile::ReadStatus::Missing) return GameData::Defaults();
    }
    std::string problem = file.error;
    if (file.ok()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
        if (auto data = SaveStream::Decode({bytes, file.bytes.size()}, problem)) return *data;
    }
    std::string error;
    const auto aside = DurableFile::KeepAside(path, error);
    engine::Log::Warning(
        fmt::format("The saved progress in {} is damaged ({}); {}, and play goes on from the defaults", path,
                    problem, aside.empty() ? error : "it is kept as " + aside.string()));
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
