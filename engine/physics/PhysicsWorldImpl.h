#pragma once
// Internal: the state of a physics world and the operations its sources share. The world's work is
// spread over three sources: PhysicsWorld.cpp (the public operations, the step and the query),
// PhysicsWorldSync.cpp (how colliders and bodies join, change and leave) and
// PhysicsWorldContacts.cpp (contact pairs to callbacks).

#include <unordered_map>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/QueryTree.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace detail {

inline const ObjectTag& TagOf(const btCollisionObject* o) {
    return *static_cast<const ObjectTag*>(o->getUserPointer());
}

// The pose of a transform as its own accessors give it (bodies are compared with this).
inline Pose PoseOf(const Transform& t) {
    return {t.position(), t.rotation()};
}

// Pairs are made only where something can be reported or simulated, and only between colliding layers.
struct PairFilter final : btOverlapFilterCallback {
    const PhysicsSettings* settings = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectTag& a = TagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjectTag& b = TagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!settings->LayersCollide(a.layer, b.layer)) return false;
        if (a.body && a.body == b.body) return false;
        if (a.kind == ObjectTag::Trigger || b.kind == ObjectTag::Trigger) return a.body || b.body;
        return a.dynamic || b.dynamic;
    }
};

}  // namespace detail

// The module's sources share these names (this header is never included from outside).
using detail::BodyRecord;
using detail::ColliderRecord;
using detail::ColliderSnapshot;
using detail::ContactEvent;
using detail::ContactEventType;
using detail::Finite;
using detail::FromBt;
using detail::Home;
using detail::ObjectTag;
using detail::PoseOf;
using detail::TagOf;
using detail::ToBt;

struct PhysicsWorld::Impl {
    explicit Impl(const PhysicsSettings& settings) : settings(settings) {
        filter.settings = &this->settings;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(ToBt(settings.gravity));
        world.setForceUpdateAllAabbs(false);  // static objects are updated when they move, not every step
    }
    ~Impl();

    PhysicsSettings settings;
    detail::PairFilter filter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    detail::QueryTree queryTree;
    detail::ContactTracker contacts;

    using RecordList = std::vector<std::unique_ptr<ColliderRecord>>;
    RecordList pending, watched, queryOnly;
    std::unordered_map<uint32_t, ColliderRecord*> bySerial;  // watched: the ones contacts can name
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    uint32_t nextSerial = 1;
    bool reattachAll = false;
    bool aabbsStale = false;
    std::vector<ContactEvent> events;
    std::vector<Ref<Component>> receivers;

    RecordList& ListFor(Home h) {
        if (h == Home::Pending) return pending;
        if (h == Home::QueryOnly) return queryOnly;
        return watched;
    }
    // Moves the record's ownership to the list of its new home.
    ColliderRecord& Rehome(ColliderRecord& r, Home to);

    BodyRecord* FindBody(const Collider& c) const;
    ColliderSnapshot Snap(const Collider& c, const BodyRecord* body) const;
    // Snap for a collider joining: a value that is not finite is replaced (and said once).
    ColliderSnapshot SnapToPlace(ColliderRecord& r, const BodyRecord* body);

    void AddObject(btCollisionObject& o) {
        if (auto* rb = btRigidBody::upcast(&o))
            world.addRigidBody(rb);
        else
            world.addCollisionObject(&o);
    }
    void RemoveObject(btCollisionObject& o) {
        if (auto* rb = btRigidBody::upcast(&o))
            world.removeRigidBody(rb);
        else
            world.removeCollisionObject(&o);
    }
    void Readd(btCollisionObject& o) {
        RemoveObject(o);
        AddObject(o);
    }

    void Place(ColliderRecord& r);
    void Unplace(ColliderRecord& r);
    void Replace(ColliderRecord& r) {
        Unplace(r);
        Rehome(r, Home::Pending);
        Place(r);
    }
    void MakeStandaloneObject(ColliderRecord& r, const Pose& pose);
    void PollCollider(ColliderRecord& r);

    void CreateBody(BodyRecord& b);
    void ApplyBodyFields(BodyRecord& b, bool all = false);
    void RebuildCompound(BodyRecord& b);
    void PlaceTriggers(BodyRecord& b);
    Pose BodyPose(const BodyRecord& b) const { return FromBt(b.body->getWorldTransform()); }

    void Sync();
    // Reads a query-only collider's fields and placement again (it may leave the query tree).
    void RereadQueryOnly(ColliderRecord& r);
    // Reads again the query-only colliders whose object or an ancestor moved since the last time (the
    // transforms' query marks, cleared here).
    void FollowMovedQueryOnly();
    std::vector<std::pair<Transform*, bool>> followStack;  // kept: a query allocates nothing
    void Step(float dt);
    // Logs, once per object, that a value of `what` was not finite and the last finite one is kept.
    static void WarnNotFinite(bool& warned, const Component& source, const char* what);
    void ScanContacts();
    void Dispatch();
    ColliderRecord* Resolve(const btCollisionObject* o, int index) const;
    void Send(Collider& receiver, ContactEventType type, Collider& other, const Collision* collision);
    Collision Describe(const Collider& receiver, Collider& other, const detail::ContactSample& s,
                       bool receiverIsA, bool exit) const;

    void RemoveCollider(Collider& c);
    void RemoveBody(Rigidbody& rb);
};

}  // namespace engine
