#pragma once
// A perspective camera. Its object's transform places it; it looks along the transform's forward
// axis (+Z) with +Y up. The first enabled camera of the running scene is the main camera, which the
// renderer draws the scene with.
//
// Screen points are in pixels of the current screen (Screen::width() × Screen::height()) with the
// origin at the bottom left; their z is the distance in front of the camera along its forward axis
// (negative behind it).

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::render {

class Camera final : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, in degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    static void Reflect(TypeBuilder& b);

    void OnEnabled();
    void OnDisabled();

    // The first enabled camera of the running scene, or null.
    static Camera* main();
    static int ScreenWidth();
    static int ScreenHeight();

    float aspect() const;
    Vector3 forward() const;
    // World → camera space: the inverse of the transform's position and rotation (scale ignored).
    Matrix4x4 worldToCameraMatrix() const;
    // Camera space → OpenGL clip space; w is the distance along the forward axis.
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // A point behind the camera comes out mirrored through the screen centre, as a perspective
    // division by a negative depth gives; callers that care test z < 0. A point in the camera's own
    // plane (z = 0) is treated as lying just in front of it, so the result stays finite.
    Vector3 WorldToScreen(const Vector3& world) const;
    // The same in viewport units: (0, 0) bottom left, (1, 1) top right.
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    // The world point at screen pixel (x, y) and distance z in front of the camera.
    Vector3 ScreenToWorld(const Vector3& screen) const;
};

}  // namespace engine::render
