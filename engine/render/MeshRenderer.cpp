/*
 * Exposes a mesh and a colour to reflection, and keeps the component in its scene's render list
 * from enabling until disabling.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderList.h"

namespace engine::render {

void MeshRenderer::Reflect(TypeBuilder& b) {
    b.Field("mesh", &MeshRenderer::mesh);
    b.Field("color", &MeshRenderer::color);
}

void MeshRenderer::OnEnable() {
    RenderList::Of(scene()).Add(*this);
}

void MeshRenderer::OnDisable() {
    if (RenderList* list = RenderList::Find(scene())) list->Remove(*this);
}

}  // namespace engine::render
