/*
 * Turns the contact points Bullet found in a step into callbacks on components. ScanContacts hands
 * the touching points to the contact tracker under the serials of their two colliders, and the
 * tracker fills `events`. Dispatch walks that list, has Describe build a Collision for each side
 * of a solid pair, and lets Send call the components. Events name colliders by serial, not by
 * pointer, so a callback may remove a collider that later events still mention. ScanContacts must
 * run before Dispatch, which leaves the list empty.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace engine {
namespace {
// A solid contact point counts as touching this close (m), or when the solver pushed through it.
constexpr float kTouchDistance = 0.005f;
}  // namespace

// --- contacts --------------------------------------------------------------------------------

ColliderRecord* PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int index) const {
    const ObjectTag& tag = TagOf(o);
    if (tag.kind != ObjectTag::Body) return tag.collider;
    // RebuildCompound adds the children in the order of `solids`, so the child index of a contact
    // point is also the index here.
    const auto& solids = tag.body->solids;
    if (index >= 0 && static_cast<size_t>(index) < solids.size()) return solids[static_cast<size_t>(index)];
    // Without a usable index (-1, say) a lone solid is still certain; with two or more the answer
    // is nullptr and ScanContacts skips the point.
    return solids.size() == 1 ? solids[0] : nullptr;
}

void PhysicsWorld::Impl::ScanContacts() {
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        // Bullet keeps a manifold while the bounding boxes overlap, so it may hold no points.
        if (n == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        const bool trigger = TagOf(oa).kind == ObjectTag::Trigger || TagOf(ob).kind == ObjectTag::Trigger;
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Bullet also keeps points whose surfaces are slightly apart. A gap of 0.003 m touches
            // for two solids but not for a trigger; a gap of 0.01 m counts only if the solver
            // applied an impulse there.
            const bool touching = trigger ? pt.getDistance() <= 0
                                          : pt.getDistance() <= kTouchDistance || pt.getAppliedImpulse() > 0;
            if (!touching) continue;
            ColliderRecord* ra = Resolve(oa, pt.m_index0);
            ColliderRecord* rb = Resolve(ob, pt.m_index1);
            if (!ra || !rb) continue;
            const Vector3 normalOnA = FromBt(pt.m_normalWorldOnB);  // points from B towards A
            const Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // The applied impulse is a scalar along the normal, so this product is the push on A.
            // Describe negates it for B.
            contacts.Add(ra->serial, rb->serial, trigger, normalOnA * pt.getAppliedImpulse(), normalOnA,
                         point);
        }
    }
    // Finish runs even when there was no manifold at all, so that pairs which have ended can still
    // be reported.
    events.clear();
    contacts.Finish(events);
}

Collision PhysicsWorld::Impl::Describe(const Collider& receiver, Collider& other,
                                       const detail::ContactSample& s, bool receiverIsA, bool exit) const {
    auto recordOf = [](const Collider& x) -> const BodyRecord* {
        return x.record_ ? x.record_->body : nullptr;
    };
    auto bodyOf = [&](const Collider& x) -> Rigidbody* { return recordOf(x) ? recordOf(x)->rb : nullptr; };
    auto velocityOf = [&](const Collider& x) {
        return recordOf(x) ? recordOf(x)->velocityBefore : Vector3(0);
    };
    Collision c;
    c.collider = &other;
    c.rigidbody = bodyOf(other);
    c.object = c.rigidbody ? &c.rigidbody->object() : &other.object();
    if (exit) return c;
    // The sample is kept from A's side. With an impulse of (0, 5, 0) on A, A is told (0, 5, 0) and
    // B (0, -5, 0).
    const float sign = receiverIsA ? 1.0f : -1.0f;
    c.impulse = s.impulseOnA * sign;
    // Normalizing a zero vector would give NaN, so the normal then keeps its default.
    if (glm::dot(s.normalOnA, s.normalOnA) > 0) c.normal = glm::normalize(s.normalOnA) * sign;
    // The mean of the points: a sum of (4, 0, 8) over 4 points gives (1, 0, 2). The max prevents a
    // division by zero.
    c.point = s.pointSum / static_cast<float>(std::max(s.points, 1));
    c.contactCount = s.points;
    // Velocity of the other side as the receiver sees it; a collider without a body counts as at
    // rest.
    c.relativeVelocity = velocityOf(other) - velocityOf(receiver);
    return c;
}

void PhysicsWorld::Impl::Send(Collider& receiver, ContactEventType type, Collider& other,
                              const Collision* collision) {
    auto has = [type](const ComponentCallbacks& cb) {
        switch (type) {
            case ContactEventType::TriggerEnter:
                return cb.OnTriggerBegin != nullptr;
            case ContactEventType::TriggerStay:
                return cb.OnTriggerInside != nullptr;
            case ContactEventType::TriggerExit:
                return cb.OnTriggerEnd != nullptr;
            case ContactEventType::CollisionEnter:
                return cb.OnContactBegin != nullptr;
            case ContactEventType::CollisionExit:
                return cb.OnContactEnd != nullptr;
        }
        return false;
    };
    // Held as references: a callback may destroy the components that follow it.
    receivers.clear();
    auto collect = [&](SceneObject& o) {
        for (const auto& comp : o.components())
            if (has(comp->type().callbacks)) receivers.emplace_back(comp.get());
    };
    collect(receiver.object());
    if (receiver.record_ && receiver.record_->body) {
        SceneObject& bodyObject = receiver.record_->body->rb->object();
        // A collider on the body's own object must not have its components called twice.
        if (&bodyObject != &receiver.object()) collect(bodyObject);
    }
    for (auto& ref : receivers) {
        Component* comp = ref.Get();
        // An earlier callback in this loop may have destroyed this component or switched it off.
        if (!comp || !comp->IsLive()) continue;
        const ComponentCallbacks& cb = comp->type().callbacks;
        switch (type) {
            case ContactEventType::TriggerEnter:
                cb.OnTriggerBegin(*comp, other);
                break;
            case ContactEventType::TriggerStay:
                cb.OnTriggerInside(*comp, other);
                break;
            case ContactEventType::TriggerExit:
                cb.OnTriggerEnd(*comp, other);
                break;
            case ContactEventType::CollisionEnter:
                // Dispatch passes a Collision for both collision types; for triggers the pointer
                // is null.
                cb.OnContactBegin(*comp, *collision);
                break;
            case ContactEventType::CollisionExit:
                cb.OnContactEnd(*comp, *collision);
                break;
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
        const bool collision =
            e.type == ContactEventType::CollisionEnter || e.type == ContactEventType::CollisionExit;
        const bool exit = e.type == ContactEventType::CollisionExit;
        for (int side = 0; side < 2; ++side) {
            Collider* a = find(e.sample.a);
            Collider* b = find(e.sample.b);
            // With one collider gone, neither side hears of this event any more.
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

}  // namespace engine
