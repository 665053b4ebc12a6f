#include "engine/render/ShadowView.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

// Rounds up to a step of an eighth of the power of two below: the covered size changes rarely and
// never by much.
float QuantizeUp(float size) {
    size = std::max(size, 0.05f);
    const float step = std::exp2(std::floor(std::log2(size))) / 8.0f;
    return std::ceil(size / step) * step;
}

}  // namespace

ShadowView ShadowView::Fit(const CameraView& camera, const Vector3& lightDirection, float distance,
                           int mapSize) {
    const float texels = static_cast<float>(std::max(mapSize, 1));
    const Vector3 forward = camera.rotation * Vector3(0, 0, 1);
    const Vector3 right = camera.rotation * Vector3(1, 0, 0);
    const Vector3 up = camera.rotation * Vector3(0, 1, 0);
    const float nearPlane = std::max(camera.nearPlane, 1e-4f);
    const float farPlane = std::max(std::min(camera.farPlane, distance), nearPlane * 1.001f);
    const float tanHalf = std::tan(std::clamp(camera.fieldOfView, 0.01f, 179.0f) * 0.5f * math::kDeg2Rad);

    // The light's axes: any pair across its direction will do, as long as it only depends on the
    // direction (so that it stays the same while the camera moves).
    const float lengthSquared = glm::dot(lightDirection, lightDirection);
    const Vector3 l = lengthSquared > 1e-12f ? lightDirection / std::sqrt(lengthSquared) : Vector3(0, -1, 0);
    const Vector3 helper = std::fabs(l.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
    const Vector3 lx = glm::normalize(glm::cross(helper, l));
    const Vector3 ly = glm::cross(l, lx);

    Vector3 lo(1e30f), hi(-1e30f);
    for (const float d : {nearPlane, farPlane}) {
        const float h = d * tanHalf, w = h * std::max(camera.aspect, 1e-3f);
        for (const float sx : {-1.0f, 1.0f})
            for (const float sy : {-1.0f, 1.0f}) {
                const Vector3 corner = camera.position + forward * d + right * (w * sx) + up * (h * sy);
                const Vector3 p(glm::dot(corner, lx), glm::dot(corner, ly), glm::dot(corner, l));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
    }

    const float margin = 1.0f + 4.0f / texels;  // the centre snaps by up to half a texel
    const float width = QuantizeUp((hi.x - lo.x) * margin), height = QuantizeUp((hi.y - lo.y) * margin);
    const float texelX = width / texels, texelY = height / texels;
    const float cx = std::round((lo.x + hi.x) * 0.5f / texelX) * texelX;
    const float cy = std::round((lo.y + hi.y) * 0.5f / texelY) * texelY;
    const float zNear = lo.z - kCasterReach, zFar = hi.z;

    ShadowView v;
    const float sx = 2.0f / width, sy = 2.0f / height, sz = 2.0f / (zFar - zNear);
    Matrix4x4& m = v.viewProjection;
    m = Matrix4x4(0.0f);
    for (int i = 0; i < 3; ++i) {
        m[i][0] = lx[i] * sx;
        m[i][1] = ly[i] * sy;
        m[i][2] = l[i] * sz;
    }
    m[3][0] = -cx * sx;
    m[3][1] = -cy * sy;
    m[3][2] = -zNear * sz - 1.0f;
    m[3][3] = 1.0f;
    v.texelSize = std::max(texelX, texelY);
    v.depthRange = zFar - zNear;
    return v;
}

}  // namespace engine::render
