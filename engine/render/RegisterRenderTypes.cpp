/*
 * Registers four drawing components with the type registry, giving each a name, a menu path and
 * the DisallowMultiple mark.
 */
#include "engine/render/RegisterRenderTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/ShapeRenderer.h"

namespace engine::render {

void RegisterRenderTypes() {
    auto& r = TypeRegistry::Get();
    r.RegisterComponent<Camera>("Camera").Menu("Rendering/Camera").DisallowMultiple();
    // The menu label differs from the registered name: ShapeRenderer is listed as Mesh Renderer.
    r.RegisterComponent<ShapeRenderer>("ShapeRenderer").Menu("Rendering/Mesh Renderer").DisallowMultiple();
    r.RegisterComponent<Light>("Light").Menu("Rendering/Light").DisallowMultiple();
    r.RegisterComponent<ParticleEffect>("ParticleEffect").Menu("Effects/Particle System").DisallowMultiple();
}

}  // namespace engine::render
