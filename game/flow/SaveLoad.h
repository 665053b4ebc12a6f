#pragma once
// The saved progress store: the only code that touches the progress file. It has no state of its
// own; every read opens and parses the file, every write stores a complete record.
//
// The file is a binary serialization stream ([MS-NRBF]) holding one GameData record, 212 bytes as
// written here; docs/savefile.md gives the layout. A save never overwrites the file in place: the new
// record goes to a temporary file beside it, is flushed to the disk and then renamed over the old
// one, so a crash, a kill or a full disk leaves either the old or the new progress, never neither.
// A file that exists but cannot be read or parsed is kept beside it as gamedata.bin.corrupt-<time>,
// a warning is logged and play goes on from the defaults, which are written back at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "game/flow/GameData.h"

class SaveLoad {
  public:
    static constexpr std::size_t kFileSize = 212;
    static constexpr const char* kFileName = "/gamedata.bin";

    static void Save(int currentLvl, int currentGold, int currentFiremen, int fireFightSpeed,
                     int sessionCount);
    // The stored record. On a first run (no file) reports the first session and stores the defaults
    // (1, 0, 3, 0, 0) before reading.
    static GameData Load();

    static void SaveLvl(int currentLvl);
    static void SaveMoney(int currentGold);
    static void SaveFiremenCount(int currentFiremen);
    static void SaveFireFightSpeed(int fireFightSpeed);
    // Additions wrap around at the limits of a 32-bit integer; nothing is clamped.
    static void IncreaseLvl(int currentLvl);
    static void IncreaseMoney(int currentGold);
    static void IncreaseFiremenCount(int currentFiremen);
    static void IncreaseFireFightSpeed(int fireFightSpeed);
    static void IncreaseSessionCount();

    // The persistent data folder followed by kFileName.
    static std::string Path();

    // The stream for a record, exactly as Save writes it.
    static std::array<std::uint8_t, kFileSize> Encode(const GameData& data);
    // The record in a stream, or nothing, with the reason in `error`. Accepts every stream Encode
    // writes and also: members in any order, further members of primitive or string type, other
    // library versions, library and string records where the format allows them, and bytes after
    // the end of the stream.
    static std::optional<GameData> Decode(std::span<const std::uint8_t> bytes, std::string& error);

    // For tests: called once the new record is complete and flushed in the temporary file, just before
    // it replaces the old one. Returning false stops the save right there, as a crash at that moment
    // would. An empty hook (the default) lets every save through.
    using BeforeReplaceHook = std::function<bool(const std::string& temporaryPath)>;
    static void SetBeforeReplaceHook(BeforeReplaceHook hook);
};
