#pragma once
// The saved progress record. Components get a fresh copy from SaveLoad::Load() whenever they need a
// value; changing a copy changes nothing on disk.

#include <cstdint>

namespace firebrigade {

class GameData {
  public:
    GameData(int currentLvl, int currentGold, int currentFiremen, int fireFightSpeed, int sessionCount);

    // The record of a first run: level 1, no money, three firemen, no upgrade, no session yet.
    static GameData Defaults();

    // Arithmetic on stored values wraps at the limits of the 32-bit fields, as the file's integers
    // would, instead of overflowing; nothing is clamped.
    static int WrappingAdd(int a, int b) {
        return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    static int WrappingMul(int a, int b) {
        return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
    }

    int currentLvl;      // level to play next, also the index of its scene
    int currentGold;     // the player's money
    int currentFiremen;  // crew size
    int fireFightSpeed;  // fire-fight upgrade level
    int sessionCount;    // sessions counted so far

    bool operator==(const GameData&) const = default;
};

// The file stores each field as a signed 32-bit integer.
static_assert(sizeof(int) == sizeof(std::int32_t));

}  // namespace firebrigade
