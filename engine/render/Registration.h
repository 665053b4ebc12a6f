#pragma once
// Registers the drawing components (Camera, ShapeRenderer, StaticGroup, Light, ParticleEffect) under the
// names content files use. Harmless to call more than once.

namespace engine::render {

void RegisterRenderTypes();

}  // namespace engine::render
