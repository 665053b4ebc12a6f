#include "game/hazards/Cat.h"

#include "engine/core/SceneObject.h"
#include "game/flow/Level.h"

void Cat::Reflect(engine::TypeBuilder& b) {
    b.Field("level", &Cat::level);
}

void Cat::Initialize(Level& lvl) {
    level = &lvl;
    animator = Find<engine::Animator>();
}

void Cat::OnDestroyed() {
    const auto callbacks = ondestroy;
    for (const auto& callback : callbacks)
        if (callback) callback();
}
