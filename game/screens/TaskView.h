#pragma once
// One counter of a task panel: how many fires, cats or hostages are left. On the in-game screen it
// shows the number left; on an end screen ("endScreen") the starting count and the number left
// ("5/2"). Once the number drops below 1 the task is done for good: the cross (end screens) goes, the
// tick shows and the number's label is hidden (it is still kept up to date).

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {
class Label;
}

namespace firebrigade {

class TaskView : public engine::Component {
  public:
    engine::Ref<engine::ui::Label> text;
    engine::Ref<engine::SceneObject> tickIcon;
    engine::Ref<engine::SceneObject> crossIcon;
    bool endScreen = false;
    int count = 0;
    int initialCount = 0;

    static void Reflect(engine::TypeBuilder& b);

    void Initialize(int value);
    void Decrease();

  private:
    void MarkDone();
    void ShowCount();
};

}  // namespace firebrigade
