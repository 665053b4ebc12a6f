#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/QueryTree.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::BodyRecord;
using detail::ColliderRecord;
using detail::ColliderSnapshot;
using detail::ContactEvent;
using detail::ContactEventType;
using detail::FromBt;
using detail::Home;
using detail::ObjectTag;
using detail::ToBt;

namespace {

// A solid contact point counts as touching this close (m), or when the solver pushed through it.
constexpr float kTouchDistance = 0.005f;
constexpr float kMinMass = 1e-7f;
constexpr float kMinHalfExtent = 1e-3f;

const ObjectTag& TagOf(const btCollisionObject* o) { return *static_cast<const ObjectTag*>(o->getUserPointer()); }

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

Pose PoseOf(const Transform& t) { return {t.position(), t.rotation()}; }

struct Placement {
    Pose pose;
    Vector3 scale;  // lossy scale of the object
};

// Pose of `t` in the world, or in the unscaled frame of its ancestor `body`, and its world scale, in
// one walk up the hierarchy. Relative poses come from local values only, so they stay bit for bit the
// same while the body moves.
Placement PlacementOf(const Transform& t, const Transform* body) {
    Vector3 p(0), s(1);
    Quaternion q(1, 0, 0, 0);
    const Transform* x = &t;
    for (; x && x != body; x = x->parent()) {
        p = x->localPosition() + x->localRotation() * (x->localScale() * p);
        q = x->localRotation() * q;
        s *= x->localScale();
    }
    if (body) {
        Vector3 bodyScale(1);
        for (; x; x = x->parent()) bodyScale *= x->localScale();
        p *= bodyScale;
        s *= bodyScale;
    }
    return {{p, q}, s};
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d) {
    switch (d.kind) {
        case ShapeKind::Box: {
            const btVector3 half = ToBt(glm::max(d.halfExtents, Vector3(kMinHalfExtent)));
            auto box = std::make_unique<btBoxShape>(half);
            const float smallest = std::min({half.x(), half.y(), half.z()});
            if (smallest < box->getMargin() * 2) box->setMargin(smallest * 0.5f);
            return box;
        }
        case ShapeKind::Sphere: return std::make_unique<btSphereShape>(std::max(d.radius, kMinHalfExtent));
        case ShapeKind::Capsule: {
            const float r = std::max(d.radius, kMinHalfExtent), h = 2 * d.halfHeight;
            if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
    }
    return nullptr;
}

template <class List>
void SwapRemove(List& list, size_t index) {
    if (index + 1 != list.size()) {
        std::swap(list[index], list.back());
        list[index]->listIndex = index;
    }
    list.pop_back();
}

}  // namespace

struct PhysicsWorld::Impl {
    Impl(PhysicsWorld& self, Scene& s, const PhysicsSettings& settings)
        : owner(self), scene(s), settings(settings) {
        filter.settings = &this->settings;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(ToBt(settings.gravity));
        world.setForceUpdateAllAabbs(false);  // static objects are updated when they move, not every step
    }
    ~Impl();

    PhysicsWorld& owner;
    Scene& scene;
    PhysicsSettings settings;
    PairFilter filter;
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
    void Step(float dt);
    void ScanContacts();
    void Dispatch();
    ColliderRecord* Resolve(const btCollisionObject* o, int index) const;
    void Send(Collider& receiver, ContactEventType type, Collider& other, const Collision* collision);
    Collision Describe(const Collider& receiver, Collider& other, const detail::ContactSample& s, bool receiverIsA,
                       bool exit) const;

    void RemoveCollider(Collider& c);
    void RemoveBody(Rigidbody& rb);
};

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

// --- colliders -------------------------------------------------------------------------------

ColliderRecord& PhysicsWorld::Impl::Rehome(ColliderRecord& r, Home to) {
    RecordList& from = ListFor(r.home);
    RecordList& dest = ListFor(to);
    r.home = to;
    if (&from == &dest) return r;
    std::unique_ptr<ColliderRecord> owned = std::move(from[r.listIndex]);
    SwapRemove(from, r.listIndex);
    owned->listIndex = dest.size();
    dest.push_back(std::move(owned));
    return r;
}

BodyRecord* PhysicsWorld::Impl::FindBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->record_) return rb->record_;
    return nullptr;
}

ColliderSnapshot PhysicsWorld::Impl::Snap(const Collider& c, const BodyRecord* body) const {
    const Transform& t = c.transform();
    const Placement at = PlacementOf(t, body ? &body->rb->transform() : nullptr);
    ColliderSnapshot s;
    s.dims = c.Dims(at.scale);
    s.pose = at.pose * Pose{c.center * at.scale, Quaternion(1, 0, 0, 0)};
    s.isTrigger = c.isTrigger;
    s.queryOnly = c.queryOnly;
    s.layer = c.gameObject().layer();
    s.parent = t.parent();
    return s;
}

void PhysicsWorld::Impl::MakeStandaloneObject(ColliderRecord& r, const Pose& pose) {
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape.get());
    r.object->setUserPointer(&r.tag);
    r.object->setWorldTransform(ToBt(pose));
    r.object->setInterpolationWorldTransform(ToBt(pose));
}

void PhysicsWorld::Impl::Place(ColliderRecord& r) {
    Collider& c = *r.collider;
    if (c.queryOnly) {
        Rehome(r, Home::QueryOnly);
        bySerial.erase(r.serial);  // it may have been simulated before
        r.applied = Snap(c, nullptr);
        queryTree.Insert(r);
        return;
    }
    BodyRecord* b = FindBody(c);
    r.applied = Snap(c, b);
    r.shape = MakeShape(r.applied.dims);
    r.tag = ObjectTag{};
    r.tag.layer = r.applied.layer;
    r.tag.collider = &r;
    bySerial[r.serial] = &r;
    if (!b) {
        Rehome(r, Home::Static);
        r.tag.kind = c.isTrigger ? ObjectTag::Trigger : ObjectTag::StaticSolid;
        MakeStandaloneObject(r, r.applied.pose);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        r.object->setCollisionFlags(flags);
        r.object->setActivationState(ISLAND_SLEEPING);  // keeps its bounds out of the per-step update
        world.addCollisionObject(r.object.get());
        return;
    }
    r.body = b;
    if (c.isTrigger) {
        Rehome(r, Home::BodyTrigger);
        r.tag.kind = ObjectTag::Trigger;
        r.tag.body = b;
        r.tag.dynamic = b->tag.dynamic;
        MakeStandaloneObject(r, (b->body ? BodyPose(*b) : b->pose) * r.applied.pose);
        r.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        r.object->forceActivationState(DISABLE_DEACTIVATION);
        world.addCollisionObject(r.object.get());
        b->triggers.push_back(&r);
        return;
    }
    Rehome(r, Home::BodyChild);
    b->solids.push_back(&r);
    b->shapeDirty = true;
}

void PhysicsWorld::Impl::Unplace(ColliderRecord& r) {
    switch (r.home) {
        case Home::Pending: break;
        case Home::QueryOnly: queryTree.Remove(r); break;
        case Home::Static: world.removeCollisionObject(r.object.get()); break;
        case Home::BodyTrigger:
            world.removeCollisionObject(r.object.get());
            std::erase(r.body->triggers, &r);
            break;
        case Home::BodyChild:
            std::erase(r.body->solids, &r);
            // The compound must let go of the shape before the shape goes.
            RebuildCompound(*r.body);
            break;
    }
    r.object.reset();
    r.shape.reset();
    r.body = nullptr;
    r.childIndex = -1;
}

void PhysicsWorld::Impl::PollCollider(ColliderRecord& r) {
    const Collider& c = *r.collider;
    const ColliderSnapshot now = Snap(c, r.body);
    if (now == r.applied) return;
    const ColliderSnapshot before = r.applied;
    if (now.parent != before.parent || now.isTrigger != before.isTrigger || now.queryOnly != before.queryOnly) {
        Replace(r);  // may change its home: another body, static, trigger, query tree
        return;
    }
    r.applied = now;
    if (now.dims != before.dims) {
        std::unique_ptr<btCollisionShape> old = std::move(r.shape);
        r.shape = MakeShape(now.dims);
        if (r.object) {
            r.object->setCollisionShape(r.shape.get());
            // Cached collision algorithms were made for the old shape.
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(r.object->getBroadphaseHandle(), &dispatcher);
        }
    }
    switch (r.home) {
        case Home::Static:
            r.object->setWorldTransform(ToBt(now.pose));
            r.object->setInterpolationWorldTransform(ToBt(now.pose));
            if (now.layer != before.layer) {
                r.tag.layer = now.layer;
                Readd(*r.object);
                r.object->setActivationState(ISLAND_SLEEPING);
            } else {
                world.updateSingleAabb(r.object.get());
            }
            break;
        case Home::BodyTrigger:
            if (now.layer != before.layer) {
                r.tag.layer = now.layer;
                Readd(*r.object);
            }
            break;  // placed with its body below
        case Home::BodyChild:
            if (now.dims != before.dims || !(now.pose == before.pose)) r.body->shapeDirty = true;
            break;
        default: break;
    }
}

// --- bodies ----------------------------------------------------------------------------------

void PhysicsWorld::Impl::CreateBody(BodyRecord& b) {
    b.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get());
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.tag);
    b.pose = PoseOf(b.rb->transform());
    b.body->setWorldTransform(ToBt(b.pose));
    b.body->setInterpolationWorldTransform(ToBt(b.pose));
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.tag.kind = ObjectTag::Body;
    b.tag.body = &b;
    b.tag.layer = b.rb->gameObject().layer();
    b.kinematic = b.rb->isKinematic;
    b.tag.dynamic = !b.kinematic;
    ApplyBodyFields(b, true);
    world.addRigidBody(b.body.get());
}

void PhysicsWorld::Impl::ApplyBodyFields(BodyRecord& b, bool all) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const bool kinematicChanged = rb.isKinematic != b.kinematic;
    const int layer = rb.gameObject().layer();
    const bool layerChanged = layer != b.tag.layer;
    if (b.shapeDirty) RebuildCompound(b);
    if (all || kinematicChanged || b.mass != rb.mass) {
        b.kinematic = rb.isKinematic;
        b.mass = rb.mass;
        if (b.kinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
            // Mass 0 makes Bullet flag the body static, which would stop it from deriving the velocity
            // of a kinematic body from its moves.
            body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            const float mass = std::max(rb.mass, kMinMass);
            btVector3 inertia(0, 0, 0);
            if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        body.updateInertiaTensor();
    }
    if (all || b.useGravity != rb.useGravity) {
        b.useGravity = rb.useGravity;
        if (b.useGravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(world.getGravity());
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
    }
    if (all || b.drag != rb.drag || b.angularDrag != rb.angularDrag) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        body.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
    }
    if (all || b.constraints != rb.constraints) {
        b.constraints = rb.constraints;
        const int m = rb.constraints;
        auto free = [m](int bit) { return (m & bit) ? 0.0f : 1.0f; };
        using namespace RigidbodyConstraints;
        b.linearFactor = {free(FreezePositionX), free(FreezePositionY), free(FreezePositionZ)};
        b.angularFactor = {free(FreezeRotationX), free(FreezeRotationY), free(FreezeRotationZ)};
        body.setLinearFactor(ToBt(b.linearFactor));
        body.setAngularFactor(ToBt(b.angularFactor));
    }
    if (kinematicChanged || layerChanged) {
        b.tag.dynamic = !b.kinematic;
        b.tag.layer = layer;
        for (ColliderRecord* t : b.triggers) t->tag.dynamic = b.tag.dynamic;
        if (body.isInWorld()) {
            // Pairs are filtered when they are made: take the body and its triggers out and in again.
            Readd(body);
            for (ColliderRecord* t : b.triggers) Readd(*t->object);
        }
    }
}

void PhysicsWorld::Impl::RebuildCompound(BodyRecord& b) {
    if (!b.compound) return;
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    for (size_t i = 0; i < b.solids.size(); ++i) {
        ColliderRecord& r = *b.solids[i];
        b.compound->addChildShape(ToBt(r.applied.pose), r.shape.get());
        r.childIndex = static_cast<int>(i);
    }
    b.compound->recalculateLocalAabb();
    b.shapeDirty = false;
    b.mass = -1;  // inertia follows the shape: recomputed by the next ApplyBodyFields
    if (b.body && b.body->isInWorld()) world.updateSingleAabb(b.body.get());
}

void PhysicsWorld::Impl::PlaceTriggers(BodyRecord& b) {
    if (b.triggers.empty()) return;
    const Pose pose = BodyPose(b);
    for (ColliderRecord* t : b.triggers) {
        const btTransform x = ToBt(pose * t->applied.pose);
        t->object->setWorldTransform(x);
        t->object->setInterpolationWorldTransform(x);
        world.updateSingleAabb(t->object.get());
    }
}

// --- sync and step ---------------------------------------------------------------------------

void PhysicsWorld::Impl::Sync() {
    for (auto& b : bodies)
        if (!b->body) CreateBody(*b);
    if (reattachAll) {
        reattachAll = false;
        for (size_t i = 0; i < watched.size();) {
            ColliderRecord& r = *watched[i];
            if (FindBody(*r.collider) != r.body) {
                Unplace(r);
                Rehome(r, Home::Pending);  // the last record moved into slot i
                continue;
            }
            ++i;
        }
    }
    for (size_t i = 0; i < watched.size();) {
        ColliderRecord& r = *watched[i];
        PollCollider(r);
        if (i < watched.size() && watched[i].get() != &r) continue;  // it left the list; slot i holds another
        ++i;
    }
    while (!pending.empty()) Place(*pending.back());
    for (auto& b : bodies) {
        ApplyBodyFields(*b);
        const Pose now = PoseOf(b->rb->transform());
        if (!(now == b->pose)) {
            b->pose = now;
            b->body->setWorldTransform(ToBt(now));
            // A kinematic body keeps its interpolation pose, from which the step derives its velocity.
            if (!b->kinematic) b->body->setInterpolationWorldTransform(ToBt(now));
            world.updateSingleAabb(b->body.get());
        }
        PlaceTriggers(*b);
    }
}

void PhysicsWorld::Impl::Step(float dt) {
    Sync();
    for (auto& b : bodies) {
        Rigidbody& rb = *b->rb;
        btRigidBody& body = *b->body;
        b->velocityBefore = FromBt(body.getLinearVelocity());
        if (!b->kinematic) {
            b->velocityBefore = rb.velocity_ * b->linearFactor;
            body.setLinearVelocity(ToBt(b->velocityBefore));
            body.setAngularVelocity(ToBt(rb.angularVelocity_ * b->angularFactor));
            if (rb.force_ != Vector3(0)) body.applyCentralForce(ToBt(rb.force_));
            if (rb.impulse_ != Vector3(0)) body.applyCentralImpulse(ToBt(rb.impulse_));
        }
        rb.force_ = rb.impulse_ = Vector3(0);
    }
    world.stepSimulation(dt, 0, dt);
    for (auto& b : bodies) {
        Rigidbody& rb = *b->rb;
        if (!b->kinematic) {
            const Pose p = BodyPose(*b);
            Transform& t = rb.transform();
            t.SetPositionAndRotation(p.position, p.rotation);
            b->pose = PoseOf(t);
        }
        rb.velocity_ = FromBt(b->body->getLinearVelocity());
        rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
        PlaceTriggers(*b);
    }
    aabbsStale = true;
    ScanContacts();
    Dispatch();
}

// --- contacts --------------------------------------------------------------------------------

ColliderRecord* PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int index) const {
    const ObjectTag& tag = TagOf(o);
    if (tag.kind != ObjectTag::Body) return tag.collider;
    const auto& solids = tag.body->solids;
    if (index >= 0 && static_cast<size_t>(index) < solids.size()) return solids[static_cast<size_t>(index)];
    return solids.size() == 1 ? solids[0] : nullptr;
}

void PhysicsWorld::Impl::ScanContacts() {
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        const bool trigger = TagOf(oa).kind == ObjectTag::Trigger || TagOf(ob).kind == ObjectTag::Trigger;
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            const bool touching = trigger ? pt.getDistance() <= 0
                                          : pt.getDistance() <= kTouchDistance || pt.getAppliedImpulse() > 0;
            if (!touching) continue;
            ColliderRecord* ra = Resolve(oa, pt.m_index0);
            ColliderRecord* rb = Resolve(ob, pt.m_index1);
            if (!ra || !rb) continue;
            const Vector3 normalOnA = FromBt(pt.m_normalWorldOnB);  // points from B towards A
            const Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            contacts.Add(ra->serial, rb->serial, trigger, normalOnA * pt.getAppliedImpulse(), normalOnA, point);
        }
    }
    events.clear();
    contacts.Finish(events);
}

Collision PhysicsWorld::Impl::Describe(const Collider& receiver, Collider& other, const detail::ContactSample& s,
                                       bool receiverIsA, bool exit) const {
    auto recordOf = [](const Collider& x) -> const BodyRecord* { return x.record_ ? x.record_->body : nullptr; };
    auto bodyOf = [&](const Collider& x) -> Rigidbody* { return recordOf(x) ? recordOf(x)->rb : nullptr; };
    auto velocityOf = [&](const Collider& x) { return recordOf(x) ? recordOf(x)->velocityBefore : Vector3(0); };
    Collision c;
    c.collider = &other;
    c.rigidbody = bodyOf(other);
    c.gameObject = c.rigidbody ? &c.rigidbody->gameObject() : &other.gameObject();
    if (exit) return c;
    const float sign = receiverIsA ? 1.0f : -1.0f;
    c.impulse = s.impulseOnA * sign;
    if (glm::dot(s.normalOnA, s.normalOnA) > 0) c.normal = glm::normalize(s.normalOnA) * sign;
    c.point = s.pointSum / static_cast<float>(std::max(s.points, 1));
    c.contactCount = s.points;
    c.relativeVelocity = velocityOf(other) - velocityOf(receiver);
    return c;
}

void PhysicsWorld::Impl::Send(Collider& receiver, ContactEventType type, Collider& other, const Collision* collision) {
    auto has = [type](const ComponentCallbacks& cb) {
        switch (type) {
            case ContactEventType::TriggerEnter: return cb.onTriggerEnter != nullptr;
            case ContactEventType::TriggerStay: return cb.onTriggerStay != nullptr;
            case ContactEventType::TriggerExit: return cb.onTriggerExit != nullptr;
            case ContactEventType::CollisionEnter: return cb.onCollisionEnter != nullptr;
            case ContactEventType::CollisionExit: return cb.onCollisionExit != nullptr;
        }
        return false;
    };
    // Held as references: a callback may destroy the components that follow it.
    receivers.clear();
    auto collect = [&](SceneObject& o) {
        for (const auto& comp : o.components())
            if (has(comp->type().callbacks)) receivers.emplace_back(comp.get());
    };
    collect(receiver.gameObject());
    if (receiver.record_ && receiver.record_->body) {
        SceneObject& bodyObject = receiver.record_->body->rb->gameObject();
        if (&bodyObject != &receiver.gameObject()) collect(bodyObject);
    }
    for (auto& ref : receivers) {
        Component* comp = ref.Get();
        if (!comp || !comp->isActiveAndEnabled()) continue;
        const ComponentCallbacks& cb = comp->type().callbacks;
        switch (type) {
            case ContactEventType::TriggerEnter: cb.onTriggerEnter(*comp, other); break;
            case ContactEventType::TriggerStay: cb.onTriggerStay(*comp, other); break;
            case ContactEventType::TriggerExit: cb.onTriggerExit(*comp, other); break;
            case ContactEventType::CollisionEnter: cb.onCollisionEnter(*comp, *collision); break;
            case ContactEventType::CollisionExit: cb.onCollisionExit(*comp, *collision); break;
        }
    }
}

void PhysicsWorld::Impl::Dispatch() {
    auto find = [this](uint32_t serial) -> Collider* {
        auto it = bySerial.find(serial);
        return it == bySerial.end() ? nullptr : it->second->collider;
    };
    // Callbacks may switch colliders off or destroy them: look both sides up again before each call.
    for (size_t i = 0; i < events.size(); ++i) {
        const ContactEvent& e = events[i];
        const bool collision = e.type == ContactEventType::CollisionEnter || e.type == ContactEventType::CollisionExit;
        const bool exit = e.type == ContactEventType::CollisionExit;
        for (int side = 0; side < 2; ++side) {
            Collider* a = find(e.sample.a);
            Collider* b = find(e.sample.b);
            if (!a || !b) break;
            Collider& receiver = side == 0 ? *a : *b;
            Collider& other = side == 0 ? *b : *a;
            if (collision) {
                const Collision c = Describe(receiver, other, e.sample, side == 0, exit);
                Send(receiver, e.type, other, &c);
            } else {
                Send(receiver, e.type, other, nullptr);
            }
        }
    }
    events.clear();
}

// --- removal ---------------------------------------------------------------------------------

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    Unplace(*r);
    if (r->home != Home::QueryOnly) {  // query-only colliders are never in a pair
        contacts.Forget(r->serial);
        bySerial.erase(r->serial);
    }
    c.record_ = nullptr;
    RecordList& list = ListFor(r->home);
    SwapRemove(list, r->listIndex);  // frees the record
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    if (b->body) {
        world.removeRigidBody(b->body.get());
        while (b->compound->getNumChildShapes() > 0)
            b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
    }
    // Its colliders stay: they become static (or join an ancestor's body) at the next step or query.
    for (auto* list : {&b->solids, &b->triggers})
        for (ColliderRecord* r : *list) {
            if (r->object) world.removeCollisionObject(r->object.get());
            r->object.reset();
            r->shape.reset();
            r->body = nullptr;
            r->childIndex = -1;
            Rehome(*r, Home::Pending);
        }
    rb.record_ = nullptr;
    SwapRemove(bodies, b->listIndex);
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::For(Scene& scene) {
    if (PhysicsWorld* w = Find(scene)) return *w;
    return scene.AddSystem<PhysicsWorld>(scene, PhysicsSettings::ForNewWorld());
}

PhysicsWorld* PhysicsWorld::Find(const Scene& scene) { return scene.GetSystem<PhysicsWorld>(); }

PhysicsWorld::PhysicsWorld(Scene& scene, const PhysicsSettings& settings)
    : impl_(std::make_unique<Impl>(*this, scene, settings)) {}

PhysicsWorld::~PhysicsWorld() = default;

Vector3 PhysicsWorld::gravity() const { return impl_->settings.gravity; }

void PhysicsWorld::SetGravity(const Vector3& g) {
    impl_->settings.gravity = g;
    impl_->world.setGravity(ToBt(g));
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return impl_->settings.LayersCollide(a, b); }

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    if (impl_->settings.LayersCollide(a, b) == collide) return;
    impl_->settings.SetLayersCollide(a, b, collide);
    // Filter every pair again.
    const btCollisionObjectArray& all = impl_->world.getCollisionObjectArray();
    std::vector<btCollisionObject*> objects(all.size());
    for (int i = 0; i < all.size(); ++i) objects[static_cast<size_t>(i)] = all[i];
    for (btCollisionObject* o : objects) {
        const int state = o->getActivationState();
        impl_->Readd(*o);
        o->forceActivationState(state);
    }
}

int PhysicsWorld::OverlapSphere(const Vector3& centre, float radius, Collider** buffer, int capacity,
                                uint32_t layerMask, bool includeTriggers) {
    if (!buffer || capacity <= 0) return 0;
    Impl& m = *impl_;
    radius = std::max(radius, 0.0f);
    m.Sync();
    if (m.aabbsStale) {
        m.world.updateAabbs();
        m.aabbsStale = false;
    }
    int count = 0;
    auto consider = [&](const ColliderRecord& r, const ShapeGeometry& g) {
        if (count >= capacity) return;
        if (!includeTriggers && r.applied.isTrigger) return;
        if (!((layerMask >> r.collider->gameObject().layer()) & 1u)) return;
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
                const Pose pose = r.body ? m->BodyPose(*r.body) * r.applied.pose : r.applied.pose;
                (*test)(r, {r.applied.dims, pose});
                return true;
            }
            const Pose bodyPose = m->BodyPose(*tag.body);
            for (const ColliderRecord* r : tag.body->solids) (*test)(*r, {r->applied.dims, bodyPose * r->applied.pose});
            return true;
        }
    } callback;
    callback.m = &m;
    callback.test = &consider;
    m.broadphase.aabbTest(ToBt(min), ToBt(max), callback);
    if (count < capacity)
        m.queryTree.Query(min, max, [&](const ColliderRecord& r) { consider(r, {r.applied.dims, r.applied.pose}); });
    return count;
}

void PhysicsWorld::RefreshQueryOnly() {
    Impl& m = *impl_;
    for (size_t i = 0; i < m.queryOnly.size();) {
        ColliderRecord& r = *m.queryOnly[i];
        Refresh(*r.collider);
        if (i < m.queryOnly.size() && m.queryOnly[i].get() != &r) continue;
        ++i;
    }
}

int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::simulatedColliderCount() const { return static_cast<int>(impl_->watched.size()); }
int PhysicsWorld::queryOnlyColliderCount() const { return static_cast<int>(impl_->queryOnly.size()); }
int PhysicsWorld::touchingPairCount() const { return static_cast<int>(impl_->contacts.pairCount()); }

void PhysicsWorld::OnPhysicsStep(Scene& scene, float stepSeconds) {
    if (scene.editMode) return;
    impl_->Step(stepSeconds);
}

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

void PhysicsWorld::Remove(Collider& c) { impl_->RemoveCollider(c); }

void PhysicsWorld::Refresh(Collider& c) {
    Impl& m = *impl_;
    ColliderRecord* r = c.record_;
    if (!r || r->home == Home::Pending) return;
    if (r->home != Home::QueryOnly) {
        m.PollCollider(*r);
        return;
    }
    const ColliderSnapshot now = m.Snap(c, nullptr);
    if (now == r->applied) return;
    if (!c.queryOnly) {
        m.Replace(*r);
        return;
    }
    r->applied = now;
    m.queryTree.Update(*r);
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

void PhysicsWorld::Remove(Rigidbody& rb) { impl_->RemoveBody(rb); }

}  // namespace engine
