#include "game/hazards/ChoppedObject.h"

#include "engine/core/Scene.h"
#include "game/flow/Level.h"
#include "game/screens/Tutorial.h"

void ChoppedObject::Reflect(engine::TypeBuilder& b) {
    b.Field("lvl", &ChoppedObject::lvl)
        .Field("initialCount", &ChoppedObject::initialCount)
        .Field("shatter", &ChoppedObject::shatter)
        .Field("tutorial", &ChoppedObject::tutorial)
        .Field("lockedShatter", &ChoppedObject::lockedShatter)
        .Field("count", &ChoppedObject::count);
}

void ChoppedObject::DestroyChoppedObject() {
    if (shatter) {
        scene().Destroy(&object());
        return;
    }
    if (!tutorial || !lvl) return;
    if (Tutorial* pointer = lvl->tutorial.Get()) {
        for (auto& door : pointer->doors)
            if (door.Get() == &transform()) door = nullptr;
    }
    lvl->DecreaseDoors();
}
