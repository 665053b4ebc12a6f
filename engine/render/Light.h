#pragma once
// A directional light, shining along its object's forward axis, with the ambient light of the
// scene. The first enabled light of a scene lights it; a scene without a light is drawn in its
// plain colours, unshaded.
//
// The light casts shadows over the camera's view up to `shadowDistance` (a shadow map drawn from
// the light each frame, see Renderer): opaque shapes cast them, blended shapes and particles do
// not. A shadow takes `shadowStrength` of this light's share away; ambient light stays.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::render {

class Light final : public Component {
  public:
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    Color ambientColor{0.38f, 0.40f, 0.46f, 1.0f};
    bool shadows = true;
    float shadowStrength = 0.75f;  // 0 … 1
    float shadowDistance = 8.0f;   // world units from the camera; shadows fade out towards it

    static void Reflect(TypeBuilder& b);

    void OnEnabled();
    void OnDisabled();

    // The direction the light travels in, in world space.
    Vector3 direction() const;
};

}  // namespace engine::render
