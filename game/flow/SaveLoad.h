#pragma once
// The saved progress store: the only code that touches the progress file. It has no state of its
// own; every read opens and parses the file, every write stores a complete record.
//
// The file holds one GameData record as a SaveStream. Saves go through DurableFile: the new record
// is written beside the old one, flushed to the disk and renamed over it, so a crash, a kill or a
// full disk leaves either the old or the new progress, never neither. A file that exists but cannot
// be read or parsed is kept beside it as gamedata.bin.corrupt-<time>, a warning is logged and play
// goes on from the defaults, which are written back at once.

#include <string>

#include "game/flow/GameData.h"

class SaveLoad {
  public:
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
};
