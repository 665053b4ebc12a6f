#pragma once
// The saved progress record. Components get a fresh copy from SaveLoad::Load() whenever they need a
// value; changing a copy changes nothing on disk.

#include <cstdint>

class GameData {
  public:
    GameData(int currentLvl, int currentGold, int currentFiremen, int fireFightSpeed, int sessionCount);

    int currentLvl;      // level to play next, also the index of its scene
    int currentGold;     // the player's money
    int currentFiremen;  // crew size
    int fireFightSpeed;  // fire-fight upgrade level
    int sessionCount;    // sessions counted so far

    bool operator==(const GameData&) const = default;
};

// The file stores each field as a signed 32-bit integer.
static_assert(sizeof(int) == sizeof(std::int32_t));
