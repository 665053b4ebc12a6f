/*
 * Keeps a light in its scene's RenderList while it is enabled, and derives the direction it shines
 * in from its object's transform.
 */
#include "engine/render/Light.h"

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderList.h"

namespace engine::render {

void Light::Reflect(TypeBuilder& b) {
    b.Field("color", &Light::color);
    b.Field("intensity", &Light::intensity);
    b.Field("ambientColor", &Light::ambientColor);
    b.Field("shadows", &Light::shadows);
    b.Field("shadowStrength", &Light::shadowStrength).With<RangeAttribute>(0.0f, 1.0f);
    b.Field("shadowDistance", &Light::shadowDistance);
}

void Light::OnEnabled() {
    RenderList::Of(scene()).Add(*this);
}

void Light::OnDisabled() {
    // Find can come back null, in which case there is no list to leave.
    if (RenderList* list = RenderList::Find(scene())) list->Remove(*this);
}

Vector3 Light::direction() const {
    return math::Normalized(transform().forward());
}

}  // namespace engine::render
