/*
 * Connects the level's events to the counters, the timer and the end screens, and carries out what
 * the controls ask for. At the start it fills the counters from the level and attaches its
 * handlers; from then on removals lower the counters, and a win or a loss swaps the in-game screen
 * for the matching end screen. Money and level number are read from the save when shown.
 */
#include "game/screens/UI.h"

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Label.h"
#include "game/flow/SaveLoad.h"
#include "game/level/Level.h"
#include "game/screens/TaskPanel.h"
#include "game/screens/Timer.h"
#include "game/sound/Sound.h"

namespace firebrigade {

namespace {

void SetActive(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}

}  // namespace

void UI::Reflect(engine::TypeBuilder& b) {
    b.Field("lvl", &UI::lvl)
        .Field("sound", &UI::sound)
        .Field("ReadySetGo", &UI::ReadySetGo)
        .Field("timer", &UI::timer)
        .Field("taskPanel", &UI::taskPanel)
        .Field("money", &UI::money)
        .Field("lvlNumber", &UI::lvlNumber)
        .Field("menuGO", &UI::menuGO)
        .Field("inGameGO", &UI::inGameGO)
        .Field("finishSuccessScreen", &UI::finishSuccessScreen)
        .Field("finishUnsuccessScreen", &UI::finishUnsuccessScreen)
        .Field("tutorial", &UI::tutorial);
}

void UI::SetText(const engine::Ref<engine::ui::Label>& label, int value) {
    if (label) label->SetText(std::to_string(value));
}

void UI::OnStart() {
    if (!lvl) return;
    const engine::Ref<Level> level = lvl;
    for (const auto& panel : taskPanel) {
        if (!panel) continue;
        // The counters take the sizes of the level's lists at this moment, so the lists must be
        // filled before this runs.
        panel->Initialize(static_cast<int>(lvl->Fires().size()), static_cast<int>(lvl->Cats().size()),
                          static_cast<int>(lvl->Hostages().size()));
        // The handlers hold their own copy of the reference, not the loop variable, and test it on
        // every call because they can outlast this function.
        const engine::Ref<TaskPanel> p = panel;
        lvl->OnFireRemove += [p] {
            if (p) p->DecreaseFire();
        };
        lvl->OnHostageRemove += [p] {
            if (p) p->DecreaseHostages();
        };
        lvl->OnCatRemove += [p] {
            if (p) p->DecreaseCats();
        };
        SetText(lvlNumber, SaveLoad::Load().currentLvl);
    }
    if (timer) {
        const engine::Ref<Timer> t = timer;
        lvl->OnWin += [t] {
            if (t) t->StopTimer();
        };
        // The timer opens no screen itself: it reports the loss to the level, and the failure
        // screen waits for the level's own loss event.
        timer->OnTimerEnded += [level] {
            if (level) level->LvlFinishedUnsuccess(true);
        };
    }
    ChangeMoneyText();
    const engine::Ref<UI> self = this;
    lvl->OnWin += [self] {
        if (self) self->FinishLvlSuccess();
    };
    lvl->OnLoose += [self] {
        if (self) self->FinishLvlUnSuccess();
    };
}

void UI::FinishLvlSuccess() {
    ChangeMoneyCountWon();
    SetActive(inGameGO, false);
    SetActive(finishSuccessScreen, true);
    if (lvl) {
        lvl->TurnOffFiremen();
        lvl->TurnOffHostages();
    }
    if (sound) sound->object().SetActive(false);
}

// Unlike after a win, firemen and hostages are not turned off here, since added time can let the
// level play on.
void UI::FinishLvlUnSuccess() {
    SetActive(inGameGO, false);
    SetActive(finishUnsuccessScreen, true);
    if (sound) sound->object().SetActive(false);
}

void UI::SwitchToIngame(bool inGame) {
    SetActive(menuGO, !inGame);
    SetActive(tutorial, inGame);
    StartSequence(ReadySet());
}

engine::Sequence UI::ReadySet() {
    if (ReadySetGo) ReadySetGo->object().SetActive(true);
    SetActive(inGameGO, true);
    co_await engine::WaitRealSeconds{kIntroSeconds};
    // Started after the wait, so the intro uses up none of the level's time.
    if (timer) timer->StartTimer();
    if (ReadySetGo) ReadySetGo->object().SetActive(false);
}

void UI::LoadLvl(int count) {
    if (lvl) lvl->LoadNextLVl(count);
}

void UI::SAvemoney(int counter) {
    if (lvl) lvl->SaveMoney(counter);
}

void UI::BuyFireMan() {
    if (lvl) lvl->AddFireMan();
    // Reads the stored gold again instead of subtracting a price, so the label matches the save
    // whether or not anything was bought.
    ChangeMoneyText();
}

void UI::BuyFireFightSpeed() {
    if (lvl) lvl->AddFireFightSpeed();
    ChangeMoneyText();
}

void UI::AddTimeToTimer() {
    // The loss silenced the effects and the level plays on after it, so they come back with it; a
    // won level stays silent (the success screen is up), lost before or not.
    const bool resumesAfterLoss = lvl && lvl->LvlFinishedUnsuccess() && !lvl->LvlFinishedSuccess();
    // Clears the loss, which is why it was read into the variable first.
    if (lvl) lvl->LvlFinishedUnsuccess(false);
    if (timer) {
        timer->timerEnded = false;
        // A timer that ran out stands at 0 and now holds 45, which the next countdown takes as its
        // bound.
        timer->currentTime += kAddedSeconds;
    }
    if (sound && resumesAfterLoss) sound->object().SetActive(true);
}

void UI::TurnTutorial(bool on) {
    SetActive(tutorial, on);
}

void UI::TurnOffJoystick(bool onoff) {
    // True hides the in-game screen; false brings it back, but not while the menu is showing, so
    // the two do not overlap.
    if (onoff) {
        SetActive(inGameGO, false);
    } else if (!(menuGO && menuGO->activeInHierarchy())) {
        SetActive(inGameGO, true);
    }
}

void UI::ChangeMoneyText() {
    if (!money.empty()) SetText(money[0], SaveLoad::Load().currentGold);
}

void UI::ChangeMoneyCountWon() {
    if (money.size() > 1 && lvl) SetText(money[1], lvl->moneyCount);
}

}  // namespace firebrigade
