#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/ShadowView.h"

using namespace engine;
using namespace engine::render;

namespace {

// A camera behind and above the origin looking down at it, as the game's follow camera does.
ShadowView::CameraView FollowCamera(Vector3 at) {
    ShadowView::CameraView c;
    c.position = at + Vector3(0, 9, -7);
    c.rotation = glm::quatLookAtLH(glm::normalize(at - c.position), Vector3(0, 1, 0));
    c.fieldOfView = 50;
    c.aspect = 16.0f / 9.0f;
    c.nearPlane = 0.3f;
    c.farPlane = 200;
    return c;
}

Vector3 Clip(const ShadowView& v, const Vector3& world) {
    return Vector3(v.viewProjection * Vector4(world, 1.0f));
}

}  // namespace

TEST(ShadowViewTest, CoversTheCameraViewUpToTheDistanceAndCastersTowardsTheLight) {
    const Vector3 light = glm::normalize(Vector3(0.3f, -1, 0.4f));
    const float distance = 15;
    for (const Vector3 at : {Vector3(0, 0, 0), Vector3(40, 0, -25)}) {
        const ShadowView::CameraView cam = FollowCamera(at);
        const ShadowView v = ShadowView::Fit(cam, light, distance, 1024);
        const Vector3 forward = cam.rotation * Vector3(0, 0, 1), right = cam.rotation * Vector3(1, 0, 0),
                      up = cam.rotation * Vector3(0, 1, 0);
        const float tanHalf = std::tan(glm::radians(cam.fieldOfView) * 0.5f);
        for (const float d : {cam.nearPlane, distance})
            for (const float sx : {-1.0f, 1.0f})
                for (const float sy : {-1.0f, 1.0f}) {
                    const Vector3 corner = cam.position + forward * d +
                                           right * (sx * d * tanHalf * cam.aspect) + up * (sy * d * tanHalf);
                    const Vector3 c = Clip(v, corner);
                    EXPECT_LE(std::fabs(c.x), 1.0f);
                    EXPECT_LE(std::fabs(c.y), 1.0f);
                    EXPECT_GE(c.z, -1.0f);
                    EXPECT_LE(c.z, 1.0f + 1e-4f);
                    // A roof 20 m up towards the sun from that point still falls into the map, in front.
                    const Vector3 above = Clip(v, corner - light * 20.0f);
                    EXPECT_GE(above.z, -1.0f);
                    EXPECT_LT(above.z, c.z);
                }
        // Farther than the distance is not covered: the map's texels are spent on what is near.
        const Vector3 far = Clip(v, cam.position + forward * (distance * 3));
        EXPECT_TRUE(std::fabs(far.x) > 1 || std::fabs(far.y) > 1 || far.z > 1);
    }
}

TEST(ShadowViewTest, AFollowingCameraMovesTheMapInWholeTexelsAtOneSize) {
    // While the camera glides along, the map keeps its size and a fixed world point lands on the same
    // spot within its texel: edges of shadows stay where they are instead of crawling.
    const Vector3 light = glm::normalize(Vector3(0.3f, -1, 0.4f));
    const int texels = 1024;
    const ShadowView first = ShadowView::Fit(FollowCamera({0, 0, 0}), light, 15, texels);
    const Vector3 point(1.234f, 0, 2.345f);
    const Vector3 p0 = Clip(first, point);
    for (int step = 1; step <= 20; ++step) {
        const ShadowView v =
            ShadowView::Fit(FollowCamera({0.037f * float(step), 0, 0.021f * float(step)}), light, 15, texels);
        EXPECT_FLOAT_EQ(v.texelSize, first.texelSize);
        const Vector3 p = Clip(v, point);
        for (int axis = 0; axis < 2; ++axis) {
            const float shiftTexels = (p[axis] - p0[axis]) * 0.5f * float(texels);
            EXPECT_NEAR(shiftTexels, std::round(shiftTexels), 1e-2f) << "step " << step << " axis " << axis;
        }
    }
}
