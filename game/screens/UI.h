#pragma once
// The screens of a level: the menu before play, the "ready, set, go" intro, the in-game screen (the
// stick, the timer, the task panels), and the success and failure screens. At the scene start it
// wires the level to the timer and the task panels; its operations are what the screens' controls
// call (see the README for which control calls which).
//
// The screens go menu -> intro -> in game -> success or failure. The intro waits 2.5 s of real time,
// so a stopped game clock does not hold it, then starts the timer's countdown. A running-out timer
// loses the level. After a loss AddTimeToTimer re-arms the loss and gives 45 more seconds; it neither
// hides the failure screen nor starts a countdown (the control that grants it also calls
// SwitchToIngame for a new intro and countdown).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Sequence.h"

namespace engine {
class Animator;
}
namespace engine::ui {
class Label;
}

namespace firebrigade {

class Level;
class Sound;
class TaskPanel;
class Timer;

class UI : public engine::Component {
  public:
    static constexpr float kIntroSeconds = 2.5f;
    static constexpr float kAddedSeconds = 45.0f;

    engine::Ref<Level> lvl;
    engine::Ref<Sound> sound;
    engine::Ref<engine::Animator> ReadySetGo;
    engine::Ref<Timer> timer;
    std::vector<engine::Ref<TaskPanel>> taskPanel;
    // Entry 0: the stored money; entry 1: the money earned in the level, on the success screen.
    std::vector<engine::Ref<engine::ui::Label>> money;
    engine::Ref<engine::ui::Label> lvlNumber;
    engine::Ref<engine::SceneObject> menuGO;
    engine::Ref<engine::SceneObject> inGameGO;
    engine::Ref<engine::SceneObject> finishSuccessScreen;
    engine::Ref<engine::SceneObject> finishUnsuccessScreen;
    engine::Ref<engine::SceneObject> tutorial;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();

    // Handlers the wiring attaches.
    void FinishLvlSuccess();
    void FinishLvlUnSuccess();

    // Operations for the screens' controls.
    void SwitchToIngame(bool inGame);
    void LoadLvl(int count);
    void SAvemoney(int counter);
    void BuyFireMan();
    void BuyFireFightSpeed();
    void AddTimeToTimer();
    void TurnTutorial(bool on);
    void TurnOffJoystick(bool onoff);

    void ChangeMoneyText();
    void ChangeMoneyCountWon();

    engine::Sequence ReadySet();

  private:
    static void SetText(const engine::Ref<engine::ui::Label>& label, int value);
};

}  // namespace firebrigade
