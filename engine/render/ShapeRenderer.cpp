/*
 * Enters the renderer in its scene's render list while it is enabled, and registers its mesh and
 * colour as named fields.
 */
#include "engine/render/ShapeRenderer.h"

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderList.h"

namespace engine::render {

void ShapeRenderer::Reflect(TypeBuilder& b) {
    b.Field("mesh", &ShapeRenderer::mesh);
    b.Field("color", &ShapeRenderer::color);
}

void ShapeRenderer::OnEnabled() {
    RenderList::Of(scene()).Add(*this);
}

void ShapeRenderer::OnDisabled() {
    // Without a list there is nothing to leave.
    if (RenderList* list = RenderList::Find(scene())) list->Remove(*this);
}

}  // namespace engine::render
