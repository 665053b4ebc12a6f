#include "engine/render/RegisterRenderTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine::render {

void RegisterRenderTypes() {
    auto& r = TypeRegistry::Get();
    r.RegisterComponent<Camera>("Camera").Menu("Rendering/Camera").DisallowMultiple();
    r.RegisterComponent<MeshRenderer>("MeshRenderer").Menu("Rendering/Mesh Renderer").DisallowMultiple();
    r.RegisterComponent<Light>("Light").Menu("Rendering/Light").DisallowMultiple();
    r.RegisterComponent<ParticleSystem>("ParticleSystem").Menu("Effects/Particle System").DisallowMultiple();
}

}  // namespace engine::render
