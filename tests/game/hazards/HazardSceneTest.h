#pragma once
// Fixture for the hazards' scene tests: the game's scene fixture with a level that a hazard far away
// (a hostage unless a test says otherwise) keeps from being won while the hazards under test come and
// go, and a fresh scene for each case of a table.

#include <memory>

#include "game/hazards/HostageController.h"
#include "game/level/Level.h"
#include "tests/game/GameSceneTest.h"

namespace firebrigade {

class HazardSceneTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        MakeLevel();
    }
    void MakeLevel() {
        level = Object("Level")->AddComponent<Level>();
        KeepFromWinning();
    }
    virtual void KeepFromWinning() {
        level->hostages.push_back(
            Object("Far Hostage", engine::Vector3(90, 0, 0))->AddComponent<HostageController>());
    }
    void FreshScene() {
        e.SetScene(std::make_unique<engine::Scene>(&e));
        MakeLevel();
    }

    Level* level = nullptr;
};

}  // namespace firebrigade
