/*
 * Runs the physics step and the sphere query of a scene, and keeps the records that tie colliders
 * and bodies to Bullet. Adding a component only queues a record; Sync, called at the start of each
 * step and query, brings the world up to date before anything is simulated or tested. A step
 * copies velocities and forces into Bullet, simulates, copies poses and velocities back, and then
 * turns contacts into callbacks. A query tests the Bullet broadphase first and the query-only tree
 * second, with one shared overlap test for both.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

// The record lists are declared after `world` and so are destroyed before it; their objects must
// leave the Bullet world here, while both still exist. Clearing `record_` keeps components that
// outlive the world from pointing at freed records.
PhysicsWorld::Impl::~Impl() {
    for (RecordList* list : {&pending, &watched, &queryOnly})
        for (auto& r : *list) {
            Unplace(*r);
            r->collider->record_ = nullptr;
        }
    for (auto& b : bodies) {
        if (b->body) world.removeRigidBody(b->body.get());
        b->rb->record_ = nullptr;
    }
}

// --- step ---------------------------------------------------------------------------------------

void PhysicsWorld::Impl::WarnNotFinite(bool& warned, const Component& source, const char* what) {
    // The caller owns the flag. Both warnings in Step pass the same one, so a body logs whichever
    // comes first and then stays quiet.
    if (warned) return;
    warned = true;
    Log::Warning("Physics: '" + source.object().name() + "' in scene '" + source.scene().name() + "' got a " +
                 what + " that is not a finite number; it keeps its last finite one");
}

void PhysicsWorld::Impl::Step(float dt) {
    // Must come first: the loops below dereference `b->body`, which is null until a new body has
    // joined.
    Sync();
    for (auto& b : bodies) {
        Rigidbody& rb = *b->rb;
        btRigidBody& body = *b->body;
        b->velocityBefore = FromBt(body.getLinearVelocity());
        if (!b->kinematic) {
            if (!Finite(rb.velocity_) || !Finite(rb.angularVelocity_) || !Finite(rb.force_) ||
                !Finite(rb.impulse_)) {
                WarnNotFinite(b->warnedNotFinite, rb, "velocity, force or impulse");
                if (!Finite(rb.velocity_)) rb.velocity_ = b->lastVelocity;
                if (!Finite(rb.angularVelocity_)) rb.angularVelocity_ = b->lastAngularVelocity;
                if (!Finite(rb.force_)) rb.force_ = Vector3(0);
                if (!Finite(rb.impulse_)) rb.impulse_ = Vector3(0);
            }
            b->velocityBefore = rb.velocity_ * b->linearFactor;
            // The velocity is set before the impulse is applied; the other way round it would
            // overwrite what the impulse added. `velocityBefore` therefore leaves this step's
            // impulse out.
            body.setLinearVelocity(ToBt(b->velocityBefore));
            body.setAngularVelocity(ToBt(rb.angularVelocity_ * b->angularFactor));
            if (rb.force_ != Vector3(0)) body.applyCentralForce(ToBt(rb.force_));
            if (rb.impulse_ != Vector3(0)) body.applyCentralImpulse(ToBt(rb.impulse_));
        }
        // Cleared for kinematic bodies too, so a push given to one is dropped and not saved up
        // until it becomes dynamic.
        rb.force_ = rb.impulse_ = Vector3(0);
    }
    // With 0 as the maximum of substeps Bullet advances once by exactly `dt`, with no leftover
    // time carried into the next step.
    world.stepSimulation(dt, 0, dt);
    for (auto& b : bodies) {
        Rigidbody& rb = *b->rb;
        btRigidBody& body = *b->body;
        if (!b->kinematic) {
            // Finite values in can still overflow on the way (a velocity near the float limit).
            if (!Finite(BodyPose(*b)) || !Finite(FromBt(body.getLinearVelocity())) ||
                !Finite(FromBt(body.getAngularVelocity()))) {
                WarnNotFinite(b->warnedNotFinite, rb, "position or velocity");
                // `b->pose` still holds the pose from before this step, so the body goes back
                // there with its last finite velocities. Its box is recomputed because the broken
                // pose may have spoilt it.
                body.setWorldTransform(ToBt(b->pose));
                body.setInterpolationWorldTransform(ToBt(b->pose));
                body.setLinearVelocity(ToBt(b->lastVelocity));
                body.setAngularVelocity(ToBt(b->lastAngularVelocity));
                world.updateSingleAabb(&body);
            }
            const Pose p = BodyPose(*b);
            Transform& t = rb.transform();
            t.SetPositionAndRotation(p.position, p.rotation);
            // Read back from the transform instead of keeping `p`: rounding in the transform could
            // otherwise make the next comparison look like a move made from outside.
            b->pose = PoseOf(t);
        }
        rb.velocity_ = b->lastVelocity = FromBt(body.getLinearVelocity());
        rb.angularVelocity_ = b->lastAngularVelocity = FromBt(body.getAngularVelocity());
        PlaceTriggers(*b);
    }
    // Bodies have moved since Bullet last computed their boxes. The first query after the step
    // refreshes them, so steps without queries don't pay for it.
    aabbsStale = true;
    ScanContacts();
    // Comes last so that callbacks see the finished poses and velocities of all bodies, not just
    // of those handled so far.
    Dispatch();
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::For(Scene& scene) {
    if (PhysicsWorld* w = Find(scene)) return *w;
    return scene.AddSystem<PhysicsWorld>(PhysicsSettings::ForNewWorld());
}

PhysicsWorld* PhysicsWorld::Find(const Scene& scene) {
    return scene.GetSystem<PhysicsWorld>();
}

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}

// Defaulted here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
PhysicsWorld::~PhysicsWorld() = default;

Vector3 PhysicsWorld::gravity() const {
    return impl_->settings.gravity;
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    impl_->settings.gravity = g;
    impl_->world.setGravity(ToBt(g));
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    return impl_->settings.LayersCollide(a, b);
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    // Leaves early when nothing changes, as the filter runs only when a pair is made and a real
    // change means adding every object again.
    if (impl_->settings.LayersCollide(a, b) == collide) return;
    impl_->settings.SetLayersCollide(a, b, collide);
    // Filter every pair again.
    const btCollisionObjectArray& all = impl_->world.getCollisionObjectArray();
    // Works on a copy, since removing and adding objects reorders the world's own array during the
    // loop.
    std::vector<btCollisionObject*> objects(all.size());
    for (int i = 0; i < all.size(); ++i)
        objects[static_cast<size_t>(i)] = all[i];
    for (btCollisionObject* o : objects) {
        const int state = o->getActivationState();
        impl_->Readd(*o);
        // Puts back the saved state, so that a change of layers leaves sleeping objects asleep.
        o->forceActivationState(state);
    }
}

int PhysicsWorld::QuerySphere(const Vector3& centre, float radius, Collider** buffer, int capacity,
                              uint32_t layerMask, bool includeTriggers) {
    if (!buffer || capacity <= 0) return 0;
    Impl& m = *impl_;
    radius = std::max(radius, 0.0f);
    m.Sync();
    m.FollowMovedQueryOnly();
    if (m.aabbsStale) {
        m.world.updateAabbs();
        m.aabbsStale = false;
    }
    int count = 0;
    // Shared by both searches. Once the buffer is full further hits are dropped, so a result equal
    // to `capacity` may mean there were more. The mask is tested against the collider's own
    // object: a mask of 64 accepts layer 6 only.
    auto consider = [&](const ColliderRecord& r, const ShapeGeometry& g) {
        if (count >= capacity) return;
        if (!includeTriggers && r.applied.isTrigger) return;
        if (!((layerMask >> r.collider->object().layer()) & 1u)) return;
        if (SphereOverlaps(g, centre, radius)) buffer[count++] = r.collider;
    };
    const Vector3 min = centre - Vector3(radius), max = centre + Vector3(radius);
    struct Callback final : btBroadphaseAabbCallback {
        Impl* m;
        decltype(consider)* test;
        bool process(const btBroadphaseProxy* proxy) override {
            const ObjectTag& tag = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (tag.kind != ObjectTag::Body) {
                const ColliderRecord& r = *tag.collider;
                // An attached trigger's pose is relative to its body: with an unrotated body at
                // (10, 0, 0), an offset of (0, 1, 0) gives (10, 1, 0). A static collider's pose is
                // already in world space.
                const Pose pose = r.body ? m->BodyPose(*r.body) * r.applied.pose : r.applied.pose;
                (*test)(r, {r.applied.dims, pose});
                return true;
            }
            // A body has one broadphase entry for its whole compound, so each solid is tested by
            // itself.
            const Pose bodyPose = m->BodyPose(*tag.body);
            for (const ColliderRecord* r : tag.body->solids)
                (*test)(*r, {r->applied.dims, bodyPose * r->applied.pose});
            return true;
        }
    } callback;
    callback.m = &m;
    callback.test = &consider;
    m.broadphase.aabbTest(ToBt(min), ToBt(max), callback);
    if (count < capacity)
        m.queryTree.Query(min, max, [&](const ColliderRecord& r) {
            consider(r, {r.applied.dims, r.applied.pose});
        });
    return count;
}

void PhysicsWorld::RefreshQueryOnly() {
    Impl& m = *impl_;
    for (size_t i = 0; i < m.queryOnly.size();) {
        ColliderRecord& r = *m.queryOnly[i];
        Refresh(*r.collider);
        // Rereading can take the record out of this list and let another fill slot `i`; that one
        // is visited before `i` advances, so none is skipped.
        if (i < m.queryOnly.size() && m.queryOnly[i].get() != &r) continue;
        ++i;
    }
}

int PhysicsWorld::bodyCount() const {
    return static_cast<int>(impl_->bodies.size());
}
int PhysicsWorld::simulatedColliderCount() const {
    return static_cast<int>(impl_->watched.size());
}
int PhysicsWorld::queryOnlyColliderCount() const {
    return static_cast<int>(impl_->queryOnly.size());
}
int PhysicsWorld::touchingPairCount() const {
    // Counts trigger pairs as well as solid ones, as of the last finished step.
    return static_cast<int>(impl_->contacts.pairCount());
}

void PhysicsWorld::OnPhysicsStep(Scene& scene, float stepSeconds) {
    if (scene.editMode) return;
    impl_->Step(stepSeconds);
}

// Reads no fields yet, so values set after AddComponent still count when the collider joins. The
// record lives on the heap, so `record_` stays valid while the lists grow or pass it on.
void PhysicsWorld::Add(Collider& c) {
    Impl& m = *impl_;
    if (c.record_) return;
    auto r = std::make_unique<ColliderRecord>();
    r->collider = &c;
    r->serial = m.nextSerial++;
    r->home = Home::Pending;
    r->listIndex = m.pending.size();
    c.record_ = r.get();
    m.pending.push_back(std::move(r));
}

void PhysicsWorld::Remove(Collider& c) {
    impl_->RemoveCollider(c);
}

void PhysicsWorld::Refresh(Collider& c) {
    Impl& m = *impl_;
    ColliderRecord* r = c.record_;
    // A pending collider has nothing to refresh, as its fields are first read when it joins.
    if (!r || r->home == Home::Pending) return;
    if (r->home != Home::QueryOnly) {
        m.PollCollider(*r);
        return;
    }
    m.RereadQueryOnly(*r);
}

void PhysicsWorld::Add(Rigidbody& rb) {
    Impl& m = *impl_;
    if (rb.record_) return;
    auto b = std::make_unique<BodyRecord>();
    b->rb = &rb;
    b->serial = m.nextSerial++;
    b->listIndex = m.bodies.size();
    rb.record_ = b.get();
    m.bodies.push_back(std::move(b));
    m.reattachAll = true;  // colliders placed already may belong to it now
}

void PhysicsWorld::Remove(Rigidbody& rb) {
    impl_->RemoveBody(rb);
}

}  // namespace engine
