#include "game/flow/GameData.h"

GameData::GameData(int currentLvl_, int currentGold_, int currentFiremen_, int fireFightSpeed_,
                   int sessionCount_)
    : currentLvl(currentLvl_),
      currentGold(currentGold_),
      currentFiremen(currentFiremen_),
      fireFightSpeed(fireFightSpeed_),
      sessionCount(sessionCount_) {}
