/*
 * Turns a transform and a few lens settings into view and projection matrices, and converts points
 * between the world and the screen with them. While enabled, a camera is listed in its scene's
 * RenderList, and the main camera is the first entry there. The matrices are computed afresh on
 * every call from the current transform, lens fields and screen size, so no cached state has to be
 * kept in step.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/render/RenderList.h"

namespace engine::render {

void Camera::Reflect(TypeBuilder& b) {
    b.Field("fieldOfView", &Camera::fieldOfView).With<RangeAttribute>(1.0f, 179.0f);
    b.Field("nearClipPlane", &Camera::nearClipPlane);
    b.Field("farClipPlane", &Camera::farClipPlane);
    b.Field("backgroundColor", &Camera::backgroundColor);
}

void Camera::OnEnabled() {
    RenderList::Of(scene()).Add(*this);
}

// Looks the list up with Find, which may give null, so disabling does nothing when the scene has
// no list.
void Camera::OnDisabled() {
    if (RenderList* list = RenderList::Find(scene())) list->Remove(*this);
}

Camera* Camera::main() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    const RenderList* list = RenderList::Find(engine->scene());
    return list && !list->cameras().empty() ? list->cameras().front() : nullptr;
}

int Camera::ScreenWidth() {
    return Screen::width();
}
int Camera::ScreenHeight() {
    return Screen::height();
}

float Camera::aspect() const {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

Vector3 Camera::forward() const {
    return transform().forward();
}

// The scale is fixed at 1, so a scaled parent or object does not change distances in camera space;
// ScreenToWorld depends on this when it undoes the view with only rotation and position.
Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    const Matrix4x4 cameraToWorld = math::TRS(t.position(), t.rotation(), Vector3(1));
    return glm::inverse(cameraToWorld);
}

Matrix4x4 Camera::projectionMatrix() const {
    // Camera space is left-handed like the world (+Z ahead), so the left-handed projection keeps
    // +X to the right and +Y up on screen.
    const float fov = std::clamp(fieldOfView, 0.01f, 179.0f) * math::kDeg2Rad;
    // Both planes are forced into a valid order, since the projection divides by far minus near: a
    // near of 0.3 with a far of 0.1 gives a far of 0.3003.
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect(), nearPlane, farPlane);
}

// The returned z is the untouched clip.w, not the w kept away from zero for the division, so
// callers still see the true signed depth.
Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector4 clip = viewProjectionMatrix() * Vector4(world, 1.0f);
    float w = clip.w;
    constexpr float kMinDepth = 1e-6f;
    if (std::fabs(w) < kMinDepth) w = w < 0 ? -kMinDepth : kMinDepth;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, clip.w};
}

Vector3 Camera::WorldToScreen(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

// Inverse of WorldToScreen for a non-zero depth. On a screen 960 wide, x = 720 becomes 0.5 in the
// -1 to 1 range, which is then widened by the depth and divided by the projection's x factor.
Vector3 Camera::ScreenToWorld(const Vector3& screen) const {
    const float ndcX = screen.x / static_cast<float>(Screen::width()) * 2.0f - 1.0f;
    const float ndcY = screen.y / static_cast<float>(Screen::height()) * 2.0f - 1.0f;
    const Matrix4x4 p = projectionMatrix();
    // Undo the projection of x and y at depth z: x_clip = p[0][0]·x, w = z.
    const Vector3 cameraPoint(ndcX * screen.z / p[0][0], ndcY * screen.z / p[1][1], screen.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * cameraPoint;
}

}  // namespace engine::render
