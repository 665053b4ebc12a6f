#pragma once
// A level's screens built in code around a level controller: the menu, the in-game screen with the
// timer (slider and text) and a task panel, the intro, the success screen with an end-screen task
// panel and the money earned, and the failure screen.

#include <string>

#include "engine/animation/Animator.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Fire.h"
#include "game/level/Level.h"
#include "game/screens/TaskPanel.h"
#include "game/screens/TaskView.h"
#include "game/screens/Timer.h"
#include "game/screens/UI.h"
#include "tests/game/GameSceneTest.h"

namespace firebrigade {

class ScreensTest : public GameSceneTest {
  protected:
    // A timer on its own object with a slider from 0 to `seconds` and a text label.
    Timer* MakeTimer(float seconds, engine::Transform* parent = nullptr) {
        engine::SceneObject* o = Object("Timer", engine::Vector3(0), parent);
        auto* slider = o->AddComponent<engine::ui::Slider>();
        slider->maxValue = seconds;
        slider->value = seconds;
        auto* t = o->AddComponent<Timer>();
        t->initialTime = seconds;
        t->timerText = Object("Time", engine::Vector3(0), &o->transform())->AddComponent<engine::ui::Label>();
        return t;
    }
    TaskView* MakeView(const std::string& name, bool endScreen, engine::Transform* parent) {
        engine::SceneObject* o = Object(name, engine::Vector3(0), parent);
        auto* v = o->AddComponent<TaskView>();
        v->endScreen = endScreen;
        v->text = Object("Count", engine::Vector3(0), &o->transform())->AddComponent<engine::ui::Label>();
        v->tickIcon = Object("Tick", engine::Vector3(0), &o->transform());
        v->tickIcon->SetActive(false);
        v->crossIcon = Object("Cross", engine::Vector3(0), &o->transform());
        v->crossIcon->SetActive(endScreen);
        return v;
    }
    TaskPanel* MakePanel(const std::string& name, bool endScreen, engine::Transform* parent = nullptr) {
        engine::SceneObject* o = Object(name, engine::Vector3(0), parent);
        auto* p = o->AddComponent<TaskPanel>();
        p->fire = MakeView("Fires", endScreen, &o->transform());
        p->cats = MakeView("Cats", endScreen, &o->transform());
        p->hostages = MakeView("Hostages", endScreen, &o->transform());
        return p;
    }
    static std::string Text(const engine::Ref<engine::ui::Label>& label) {
        return label ? label->text : "(none)";
    }

    // The level with `fires` fires and `cats` cats far from each other, and its screens; the menu
    // shows, everything else is off, as the template has it.
    void Build(int fires, int cats) {
        level = Object("Level")->AddComponent<Level>();
        level->levelCount = 1;
        for (int i = 0; i < fires; ++i)
            level->fires.push_back(
                Object("Fire", engine::Vector3(10.0f * float(i), 0, 40))->AddComponent<Fire>());
        for (int i = 0; i < cats; ++i)
            level->cats.push_back(
                Object("Cat", engine::Vector3(10.0f * float(i), 0, -40))->AddComponent<Cat>());
        sound = MakeSound(0.5f);
        level->soundManager = sound;

        ui = Object("Screens")->AddComponent<UI>();
        ui->lvl = level;
        ui->sound = sound;
        engine::Transform& root = ui->transform();
        ui->menuGO = Object("Menu", engine::Vector3(0), &root);
        ui->inGameGO = Object("In Game", engine::Vector3(0), &root);
        ui->inGameGO->SetActive(false);
        ui->finishSuccessScreen = Object("Success", engine::Vector3(0), &root);
        ui->finishSuccessScreen->SetActive(false);
        ui->finishUnsuccessScreen = Object("Failure", engine::Vector3(0), &root);
        ui->finishUnsuccessScreen->SetActive(false);
        engine::SceneObject* intro = Object("Intro", engine::Vector3(0), &root);
        ui->ReadySetGo = intro->AddComponent<engine::Animator>();
        intro->SetActive(false);
        timer = MakeTimer(60, &ui->inGameGO->transform());
        ui->timer = timer;
        inGamePanel = MakePanel("Tasks", false, &ui->inGameGO->transform());
        endPanel = MakePanel("End Tasks", true, &ui->finishSuccessScreen->transform());
        ui->taskPanel = {inGamePanel, endPanel};
        ui->money = {Object("Money", engine::Vector3(0), &root)->AddComponent<engine::ui::Label>(),
                     Object("Earned", engine::Vector3(0), &ui->finishSuccessScreen->transform())
                         ->AddComponent<engine::ui::Label>()};
        ui->lvlNumber = Object("Level Number", engine::Vector3(0), &root)->AddComponent<engine::ui::Label>();
    }

    Level* level = nullptr;
    Sound* sound = nullptr;
    UI* ui = nullptr;
    Timer* timer = nullptr;
    TaskPanel* inGamePanel = nullptr;
    TaskPanel* endPanel = nullptr;
};

}  // namespace firebrigade
