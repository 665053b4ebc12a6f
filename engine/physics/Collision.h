#pragma once
// What a collision callback is told about the contact. The pointers are valid during the callback.

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

struct Collision {
    Collider* collider = nullptr;       // the other collider
    Rigidbody* rigidbody = nullptr;     // the body it moves with; null for a static collider
    SceneObject* object = nullptr;      // the body's object, or the collider's when it has no body
    Vector3 impulse{0, 0, 0};           // impulse the contact gave the receiver in this step (N·s)
    Vector3 point{0, 0, 0};             // mean contact point, world space
    Vector3 normal{0, 0, 0};            // from the other collider towards the receiver
    Vector3 relativeVelocity{0, 0, 0};  // the other body's velocity minus the receiver's, going into the step
    int contactCount = 0;               // 0 in an exit

    Transform& transform() const;  // of object
};

}  // namespace engine
