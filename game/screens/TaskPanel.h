#pragma once
// The three task counters of a screen: fires, cats and hostages left.

#include "engine/core/Component.h"

namespace firebrigade {

class TaskView;

class TaskPanel : public engine::Component {
  public:
    engine::Ref<TaskView> fire;
    engine::Ref<TaskView> cats;
    engine::Ref<TaskView> hostages;

    static void Reflect(engine::TypeBuilder& b);

    void Initialize(int fireCount, int catsCount, int hostagesCount);
    void DecreaseFire();
    void DecreaseCats();
    void DecreaseHostages();
};

}  // namespace firebrigade
