#pragma once
// Vector, rotation and matrix types and the handful of helpers the engine and the game share.
// Conventions: +Y is up, +Z is an object's forward axis, +X its right; angles in degrees;
// Euler angles apply Z first, then X, then Y (q = Ry * Rx * Rz).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

namespace math {

constexpr float kPi = 3.1415927f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline Quaternion Identity() {
    return Quaternion(1, 0, 0, 0);
}

// Two vectors are equal when the squared length of their difference is below 1e-10.
inline bool Equal(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}
inline bool IsZero(const Vector3& v) {
    return Equal(v, Vector3(0));
}

Quaternion FromEuler(const Vector3& degrees);
// Angles in [0, 360).
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose +Z points along `forward` and whose +Y lies in the plane of `forward` and `up`.
// A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
// Spherical interpolation with t clamped to [0, 1], along the shorter arc.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
Vector3 Normalized(const Vector3& v);
float Clamp01(float v);
Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

}  // namespace math
}  // namespace engine
