#pragma once
// The saved progress store: the only code that touches the progress file. Every read opens and
// parses the file, every write stores a complete record.
//
// The file holds one GameData record as a SaveStream. Saves go through DurableFile: the new record
// is written beside the old one, flushed to the disk and renamed over it, so a crash, a kill or a
// full disk leaves either the old or the new progress, never neither.
//
// What the store remembers for the rest of a run, and nothing more: that it reported a first session
// (a folder that cannot be written keeps the file missing), the files it must not write over, and the
// warnings it gave (each once). A regular file that was read and does not parse is damaged: it is kept
// beside as gamedata.bin.corrupt-<time> and the defaults take its place. A file that cannot be read
// (permissions, too many open files, a disk error, a FIFO or a folder in its place), or a damaged one
// that cannot be moved aside, is left alone: the run plays from the defaults and saves nothing over
// it, until a later read of it succeeds. docs/savefile.md has the whole table.

#include <cstddef>
#include <string>

#include "game/flow/GameData.h"

namespace firebrigade {

class SaveLoad {
  public:
    static constexpr const char* kFileName = "/gamedata.bin";
    // No more of a file is read. The record is 212 bytes and bytes after it are ignored, so a larger
    // file is read from its start.
    static constexpr std::size_t kMaxFileSize = 1 << 20;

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

}  // namespace firebrigade
