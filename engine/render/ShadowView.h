#pragma once
// Where the sun's shadow map looks: an orthographic view along the light's direction that covers
// the part of the camera's view up to the shadow distance, with room towards the light for casters
// outside the view (a roof above the top of the screen still shades the yard below it).
//
// The view is kept steady while the camera moves: its size only changes in steps (eight per
// doubling) and its centre moves in whole texels of the map, so the shadow's edges stay put instead
// of crawling from frame to frame.

#include "engine/core/Math.h"

namespace engine::render {

struct ShadowView {
    // World → the light's clip space (x, y, z all in -1 … 1 inside the covered box).
    Matrix4x4 viewProjection{1.0f};
    // Edge of one map texel in world units (the larger of the two directions).
    float texelSize = 0;
    // The covered box's extent along the light's direction, in world units.
    float depthRange = 0;

    // How far towards the light the box reaches past the camera's view, in world units.
    static constexpr float kCasterReach = 30.0f;

    struct CameraView {
        Vector3 position{0, 0, 0};
        Quaternion rotation{1, 0, 0, 0};
        float fieldOfView = 60;  // vertical, degrees
        float aspect = 1;
        float nearPlane = 0.3f;
        float farPlane = 1000;
    };
    // The view that covers `camera` from its near plane to min(far plane, `distance`) for a light
    // travelling along `lightDirection`, on a square map of `mapSize` texels.
    static ShadowView Fit(const CameraView& camera, const Vector3& lightDirection, float distance,
                          int mapSize);
};

}  // namespace engine::render
