/*
 * Enters the drawing components in the type registry, each through one chain of calls that sets
 * its name, its menu path and its marks for single use and edit mode.
 */
#include "engine/render/Registration.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticGroup.h"

namespace engine::render {

void RegisterRenderTypes() {
    auto& r = TypeRegistry::Get();
    // Drawing also runs while a scene is being edited or viewed, so what is there can be seen.
    r.RegisterComponent<Camera>("Camera").Menu("Rendering/Camera").DisallowMultiple().ExecuteInEditMode();
    r.RegisterComponent<ShapeRenderer>("ShapeRenderer")
        .Menu("Rendering/Shape Renderer")
        .DisallowMultiple()
        .ExecuteInEditMode();
    r.RegisterComponent<StaticGroup>("StaticGroup")
        .Menu("Rendering/Static Group")
        .DisallowMultiple()
        .ExecuteInEditMode();
    r.RegisterComponent<Light>("Light").Menu("Rendering/Light").DisallowMultiple().ExecuteInEditMode();
    // Content files go by the registered name, while the menu path is a separate string that can
    // be reworded without touching them.
    r.RegisterComponent<ParticleEffect>("ParticleEffect")
        .Menu("Effects/Particle Effect")
        .DisallowMultiple()
        .ExecuteInEditMode();
}

}  // namespace engine::render
