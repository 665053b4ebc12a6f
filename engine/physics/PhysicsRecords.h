#pragma once
// Internal: what the physics world keeps for each collider and body. Included only by the module's
// own sources (it brings in Bullet).

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/ShapeGeometry.h"

namespace engine {
class Collider;
class Rigidbody;
class Transform;

namespace detail {

struct BodyRecord;
struct ColliderRecord;

// The user pointer of every Bullet collision object: what the pair filter and the contact scan need.
struct ObjectTag {
    enum Kind : unsigned char { Body, StaticSolid, Trigger } kind = StaticSolid;
    int layer = 0;
    BodyRecord* body = nullptr;          // the body a compound or an attached trigger belongs to
    ColliderRecord* collider = nullptr;  // StaticSolid, Trigger
    bool dynamic = false;                // moved by the simulation (a non-kinematic body)
};

// Where a collider lives in the world.
enum class Home : unsigned char {
    Pending,      // joins at the next step or query
    Static,       // own collision object in the simulation world
    BodyChild,    // child of its body's compound shape
    BodyTrigger,  // own no-response collision object that follows its body
    QueryOnly,    // query tree only
};

// What the world read from a collider when it placed it; compared before every step to spot changes.
struct ColliderSnapshot {
    ShapeDims dims;
    Pose pose;  // world pose (Static, QueryOnly) or pose relative to the body (BodyChild, BodyTrigger)
    bool isTrigger = false;
    bool queryOnly = false;
    int layer = 0;
    const Transform* parent = nullptr;
    bool underBody = true;  // its body is still an ancestor (always true without a body)
    bool finite = true;     // dims and pose are finite numbers
    bool operator==(const ColliderSnapshot&) const = default;
};

struct ColliderRecord {
    Collider* collider = nullptr;
    uint32_t serial = 0;  // order of joining; names the collider in contact pairs
    Home home = Home::Pending;
    size_t listIndex = 0;  // index in the world's list for `home`
    ColliderSnapshot applied;
    BodyRecord* body = nullptr;                 // BodyChild, BodyTrigger
    int childIndex = -1;                        // BodyChild: index in the body's compound
    std::unique_ptr<btCollisionShape> shape;    // all homes but QueryOnly
    std::unique_ptr<btCollisionObject> object;  // Static, BodyTrigger
    ObjectTag tag;
    struct btDbvtNode* leaf = nullptr;  // QueryOnly
    bool warnedNotFinite = false;       // said once that its placement is not finite
};

struct BodyRecord {
    Rigidbody* rb = nullptr;
    uint32_t serial = 0;
    size_t listIndex = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;      // made when the body first joins a step or query
    std::vector<ColliderRecord*> solids;    // compound children, in child order
    std::vector<ColliderRecord*> triggers;  // attached trigger volumes
    bool shapeDirty = true;
    ObjectTag tag;
    // Applied field values.
    float mass = -1, drag = -1, angularDrag = -1;
    bool affectedByGravity = false, kinematic = false;
    int constraints = -1;
    Pose pose;                        // the transform's pose as last written or read
    Vector3 velocityBefore{0, 0, 0};  // linear velocity going into the last step
    Vector3 linearFactor{1, 1, 1}, angularFactor{1, 1, 1};
    // The velocities after the last step that ended finite; what the body keeps when a value is not.
    Vector3 lastVelocity{0, 0, 0}, lastAngularVelocity{0, 0, 0};
    bool warnedNotFinite = false;
};

// Bullet has no answer to an infinite or undefined number: it spreads to every body it touches and
// can leave the broadphase looping. Such values never get into the world.
inline bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Finite(const Quaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
inline bool Finite(const Pose& p) {
    return Finite(p.position) && Finite(p.rotation);
}
inline bool Finite(const ShapeDims& d) {
    return Finite(d.halfExtents) && std::isfinite(d.radius) && std::isfinite(d.halfHeight);
}

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const Pose& p) {
    return btTransform(ToBt(p.rotation), ToBt(p.position));
}
inline Pose FromBt(const btTransform& t) {
    return {FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

}  // namespace detail
}  // namespace engine
