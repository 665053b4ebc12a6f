/*
 * Fills the progress record with the values given, without checking their ranges, and supplies the
 * starting values for a first run.
 */
#include "game/flow/GameData.h"

namespace firebrigade {

GameData::GameData(int currentLvl_, int currentGold_, int currentFiremen_, int fireFightSpeed_,
                   int sessionCount_)
    : currentLvl(currentLvl_),
      currentGold(currentGold_),
      currentFiremen(currentFiremen_),
      fireFightSpeed(fireFightSpeed_),
      sessionCount(sessionCount_) {}

GameData GameData::Defaults() {
    return GameData(1, 0, 3, 0, 0);
}

}  // namespace firebrigade
