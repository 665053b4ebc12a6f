#pragma once
// The tutorial level's pointer to the next thing to do. What the level controller sets is here: the
// target, the safe zone and the door list. Drawing the pointer image over its target (and at the
// screen edge when the target is off screen) comes with the screen work.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

class Tutorial : public engine::Component {
  public:
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> safeZone;
    // At least two; a door clears its own entry when it breaks.
    std::vector<engine::Ref<engine::Transform>> doors;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    engine::Ref<engine::SceneObject> inScreen;
    engine::Ref<engine::SceneObject> outScreen;

    static void Reflect(engine::TypeBuilder& b);

    // Points at `newTarget`; with none left (absent or destroyed) the pointer removes itself.
    void IncreaseCounter(engine::Transform* newTarget);
    void Initialize(engine::Transform* newTarget) { target = newTarget; }
    void ShowSaveZone() { target = safeZone; }
};
