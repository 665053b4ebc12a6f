#pragma once
// The level hub. At the scene start it has the fire engine make the crew slots and the spawner fill
// them, hands every fire, cat and hostage a reference to itself, and reports the level start. It keeps
// the lists of what is still to be done, declares the win on the first frame they are all empty, keeps
// the money earned in the level, carries out purchases against the stored money, moves on to the next
// level and, on the tutorial level, chooses the tutorial pointer's next target. The hazards report to it
// through HazardReports.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "game/hazards/HazardReports.h"

namespace firebrigade {

class Cat;
class Fire;
class Firemen;
class FollowedObject;
class HostageController;
class Sound;
class Tutorial;

class Level : public HazardReports {
  public:
    static constexpr int kReward = 100;
    static constexpr int kPrice = 500;
    static constexpr float kFireFightScaleFactor = 0.1f;
    static constexpr int kLastLevel = 8;
    static constexpr int kRepeatLevel = 5;

    engine::Event OnLoose;
    engine::Event OnWin;
    engine::Event OnFireRemove;
    engine::Event OnHostageRemove;
    engine::Event OnCatRemove;
    int levelCount = 0;
    engine::Ref<Tutorial> tutorial;
    engine::Ref<Firemen> firemen;
    engine::Ref<FollowedObject> followedObject;
    std::vector<engine::Ref<Fire>> fires;
    std::vector<engine::Ref<HostageController>> hostages;
    std::vector<engine::Ref<Cat>> cats;
    engine::Ref<Sound> soundManager;
    int moneyCount = 0;
    int tuthostageCount = 0;
    int tutcatsCount = 0;
    bool lvlFinishedSuccess = false;
    bool lvlFinishedUnsuccess = false;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();
    void OnFrame();

    const std::vector<engine::Ref<Fire>>& Fires() const { return fires; }
    const std::vector<engine::Ref<HostageController>>& Hostages() const { return hostages; }
    const std::vector<engine::Ref<Cat>>& Cats() const { return cats; }

    bool LvlFinishedSuccess() const { return lvlFinishedSuccess; }
    // Raises OnWin when the flag turns true; setting the value it has does nothing.
    void LvlFinishedSuccess(bool value);
    bool LvlFinishedUnsuccess() const { return lvlFinishedUnsuccess; }
    // Raises OnLoose and logs "unsuccess called" when the flag turns true.
    void LvlFinishedUnsuccess(bool value);

    void DecreaseFire(Fire* fireToRemove) override;
    void DecreaseHostage(HostageController* hostageToRemove) override;
    void DecreaseCats(Cat* catToRemove) override;
    void DecreaseDoors() override;
    bool HasTutorial() const override;
    void ForgetTutorialDoor(const engine::Transform& door) override;
    void NextHostage() override;
    void NextCat() override;

    void AddMoney() override;
    void SaveMoney(int multiplier);
    void AddFireMan();
    // Whether AddFireMan would buy one now: the stored money covers the price, the level has its
    // fire engine and a spawner that can make a fireman, and neither the stored crew nor the level's
    // has reached the most a level holds. The fireman shop button asks it before it counts up.
    bool CanBuyFireMan() const;
    void AddFireFightSpeed();
    void LoadNextLVl(int counter);
    void TurnOffFiremen();
    void TurnOffHostages();
    void EndLevel();

    // The tutorial pointer's next target; null once everything is dealt with.
    engine::Transform* TutorialTarget() const;

  private:
    void TutorialStep();
    static bool Standing(const engine::Ref<engine::Transform>& door);
};

}  // namespace firebrigade
