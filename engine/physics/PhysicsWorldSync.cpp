/*
 * Brings the Bullet world in line with the scene's colliders and rigid bodies. A collider's record
 * has a home: waiting, in the query tree, a static object, a trigger carried by a body, or a child
 * shape of a body's compound. Place gives a waiting record its home, PollCollider compares a fresh
 * snapshot with the applied one and passes on the differences, and Unplace undoes a placement.
 * Sync runs them in a fixed order: create bodies, reattach and poll colliders, place the waiting
 * ones, then apply body fields and poses, so the shapes are known when inertia is computed.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace engine {

namespace {

// Bullet takes mass 0 to mean immovable, so the mass of a dynamic body is raised to at least this.
constexpr float kMinMass = 1e-7f;
constexpr float kMinHalfExtent = 1e-3f;

struct Placement {
    Pose pose;
    Vector3 scale;          // lossy scale of the object
    bool underBody = true;  // false when `body` turned out not to be an ancestor
};

// Pose of `t` in the world, or in the unscaled frame of its ancestor `body`, and its world scale, in
// one walk up the hierarchy. Relative poses come from local values only, so they stay bit for bit the
// same while the body moves.
Placement PlacementOf(const Transform& t, const Transform* body) {
    // Each pass applies one level's scale, rotation and position, from the object upwards. A child
    // at (1,0,0) under an unrotated parent at (5,0,0) with scale 2 starts as (1,0,0) and becomes
    // (5,0,0) + 2 * (1,0,0) = (7,0,0).
    Vector3 p(0), s(1);
    Quaternion q(1, 0, 0, 0);
    const Transform* x = &t;
    for (; x && x != body; x = x->parent()) {
        p = x->localPosition() + x->localRotation() * (x->localScale() * p);
        q = x->localRotation() * q;
        s *= x->localScale();
    }
    if (body) {
        // The walk ran past the root without meeting `body`, so p and q are a world pose here, not
        // a relative one.
        if (!x) return {{p, q}, s, false};
        Vector3 bodyScale(1);
        // The Bullet body carries no scale, so the scale of `body` and of everything above it goes
        // into the offset and size. With a body scaled 2 under a parent scaled 3, an offset of 1
        // becomes 6.
        for (; x; x = x->parent())
            bodyScale *= x->localScale();
        p *= bodyScale;
        s *= bodyScale;
    }
    return {{p, q}, s, true};
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d) {
    switch (d.kind) {
        case ShapeKind::Box: {
            const btVector3 half = ToBt(glm::max(d.halfExtents, Vector3(kMinHalfExtent)));
            auto box = std::make_unique<btBoxShape>(half);
            const float smallest = std::min({half.x(), half.y(), half.z()});
            // Bullet keeps the margin inside the box, so a margin as large as the half extent
            // would leave no core. With a margin of 0.04 and a smallest half extent of 0.05, 0.05
            // < 0.08 holds and the margin becomes 0.025.
            if (smallest < box->getMargin() * 2) box->setMargin(smallest * 0.5f);
            return box;
        }
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(std::max(d.radius, kMinHalfExtent));
        case ShapeKind::Capsule: {
            // Bullet's capsule height runs between the centres of the two caps and leaves out the
            // radius: halfHeight 0.5 with radius 0.25 gives h = 1 and a total length of 1.5.
            const float r = std::max(d.radius, kMinHalfExtent), h = 2 * d.halfHeight;
            if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
    }
    return nullptr;
}

// Removes in constant time by moving the last element into the gap and correcting its listIndex.
// The order of the list changes, so a loop that removes while it runs must look at the same slot
// again.
template <class List>
void SwapRemove(List& list, size_t index) {
    if (index + 1 != list.size()) {
        std::swap(list[index], list.back());
        list[index]->listIndex = index;
    }
    list.pop_back();
}

}  // namespace

// --- colliders -------------------------------------------------------------------------------

ColliderRecord& PhysicsWorld::Impl::Rehome(ColliderRecord& r, Home to) {
    RecordList& from = ListFor(r.home);
    RecordList& dest = ListFor(to);
    r.home = to;
    // Homes that share a list differ only in the label.
    if (&from == &dest) return r;
    // Ownership is taken out first, because SwapRemove would otherwise free the record. Only the
    // pointer moves, so `r` and other pointers to the record stay valid.
    std::unique_ptr<ColliderRecord> owned = std::move(from[r.listIndex]);
    SwapRemove(from, r.listIndex);
    owned->listIndex = dest.size();
    dest.push_back(std::move(owned));
    return r;
}

// The nearest body wins, starting at the collider's own object. A Rigidbody without a record is
// passed over, so the collider can join a body further up.
BodyRecord* PhysicsWorld::Impl::FindBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->object().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->record_) return rb->record_;
    return nullptr;
}

// The pose is relative to `body` when one is given and in world space otherwise; an applied
// snapshot must therefore be compared with one taken for the same body.
ColliderSnapshot PhysicsWorld::Impl::Snap(const Collider& c, const BodyRecord* body) const {
    const Transform& t = c.transform();
    const Placement at = PlacementOf(t, body ? &body->rb->transform() : nullptr);
    ColliderSnapshot s;
    s.dims = c.Dims(at.scale);
    // The centre is scaled before the object's rotation turns it: centre (0,1,0) at scale 2 is an
    // offset of (0,2,0) along the object's own axes.
    s.pose = at.pose * Pose{c.center * at.scale, Quaternion(1, 0, 0, 0)};
    s.finite = Finite(s.dims) && Finite(s.pose);
    s.isTrigger = c.isTrigger;
    s.queryOnly = c.queryOnly;
    s.layer = c.object().layer();
    // Parent and underBody let PollCollider notice a move in the hierarchy, also one further up
    // that takes the collider out from under its body.
    s.parent = t.parent();
    s.underBody = at.underBody;
    return s;
}

void PhysicsWorld::Impl::MakeStandaloneObject(ColliderRecord& r, const Pose& pose) {
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape.get());
    // The tag lives inside the record, whose address does not change when it is rehomed, so this
    // pointer holds as long as the record does.
    r.object->setUserPointer(&r.tag);
    r.object->setWorldTransform(ToBt(pose));
    r.object->setInterpolationWorldTransform(ToBt(pose));
}

// Only the size and pose are replaced when they are not finite. Layer, flags and parent stay real,
// so PollCollider later sees the recovery as an ordinary change of size or pose.
ColliderSnapshot PhysicsWorld::Impl::SnapToPlace(ColliderRecord& r, const BodyRecord* body) {
    ColliderSnapshot s = Snap(*r.collider, body);
    if (!s.finite) {
        // Nothing finite to keep yet: it joins as a unit box at its body's origin (or the world's).
        WarnNotFinite(r.warnedNotFinite, *r.collider, "size or placement");
        s.dims = ShapeDims{};
        s.pose = Pose{};
        s.finite = true;
    }
    return s;
}

// Every branch rehomes the record, which takes it off the pending list; the loop in Sync relies on
// that to end.
void PhysicsWorld::Impl::Place(ColliderRecord& r) {
    Collider& c = *r.collider;
    if (c.queryOnly) {
        Rehome(r, Home::QueryOnly);
        bySerial.erase(r.serial);  // it may have been simulated before
        // The tree works on world bounds, hence no body here even if an ancestor has one. The
        // snapshot must be set before Insert, which computes the bounds from it.
        r.applied = SnapToPlace(r, nullptr);
        queryTree.Insert(r);
        return;
    }
    BodyRecord* b = FindBody(c);
    r.applied = SnapToPlace(r, b);
    r.shape = MakeShape(r.applied.dims);
    // Starts from a fresh tag so that nothing from an earlier home, such as the pointer to a body,
    // is left in it.
    r.tag = ObjectTag{};
    r.tag.layer = r.applied.layer;
    r.tag.collider = &r;
    bySerial[r.serial] = &r;
    if (!b) {
        Rehome(r, Home::Static);
        r.tag.kind = c.isTrigger ? ObjectTag::Trigger : ObjectTag::StaticSolid;
        MakeStandaloneObject(r, r.applied.pose);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        // Bullet still finds the overlaps of such an object but does not push anything apart.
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
        // The applied pose is relative to the body: a body at (10,0,0) without rotation and a
        // trigger at (0,1,0) give (10,1,0).
        MakeStandaloneObject(r, (b->body ? BodyPose(*b) : b->pose) * r.applied.pose);
        r.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Bullet skips a pair when neither object is active, so the trigger is kept awake.
        r.object->forceActivationState(DISABLE_DEACTIVATION);
        world.addCollisionObject(r.object.get());
        b->triggers.push_back(&r);
        return;
    }
    Rehome(r, Home::BodyChild);
    b->solids.push_back(&r);
    // The compound is not rebuilt here. Several colliders placed in one Sync share a single
    // rebuild in ApplyBodyFields.
    b->shapeDirty = true;
}

// Takes the record out of the simulation but leaves its home and list as they are. The caller must
// then rehome or remove it, and RemoveCollider still reads the old home afterwards.
void PhysicsWorld::Impl::Unplace(ColliderRecord& r) {
    switch (r.home) {
        case Home::Pending:
            break;
        case Home::QueryOnly:
            queryTree.Remove(r);
            break;
        case Home::Static:
            world.removeCollisionObject(r.object.get());
            break;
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

// Snaps against the body the collider is attached to now and does not search for a nearer one;
// that is the job of the reattachAll pass in Sync.
void PhysicsWorld::Impl::PollCollider(ColliderRecord& r) {
    const Collider& c = *r.collider;
    const ColliderSnapshot now = Snap(c, r.body);
    if (now == r.applied) return;
    if (!now.finite) {
        // Stays as it was until its values are finite again.
        WarnNotFinite(r.warnedNotFinite, c, "size or placement");
        return;
    }
    const ColliderSnapshot before = r.applied;
    if (now.parent != before.parent || now.underBody != before.underBody ||
        now.isTrigger != before.isTrigger || now.queryOnly != before.queryOnly) {
        Replace(r);  // may change its home: another body, static, trigger, query tree
        return;
    }
    // Set before the homes are handled, since RebuildCompound and PlaceTriggers take the pose from
    // `applied`.
    r.applied = now;
    if (now.dims != before.dims) {
        // `old` keeps the former shape alive until the object or the compound has let go of it
        // further down.
        std::unique_ptr<btCollisionShape> old = std::move(r.shape);
        r.shape = MakeShape(now.dims);
        if (r.object) {
            r.object->setCollisionShape(r.shape.get());
            // Cached collision algorithms were made for the old shape.
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(r.object->getBroadphaseHandle(),
                                                                      &dispatcher);
        }
    }
    switch (r.home) {
        case Home::Static:
            r.object->setWorldTransform(ToBt(now.pose));
            r.object->setInterpolationWorldTransform(ToBt(now.pose));
            // Adding the object again also takes its bounds from the new transform. Without a new
            // layer they are updated by hand, because the step leaves out sleeping objects.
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
            // At once: the compound must not keep the old shape, which goes when this returns.
            if (now.dims != before.dims || !(now.pose == before.pose)) RebuildCompound(*r.body);
            break;
        default:
            break;
    }
}

// --- bodies ----------------------------------------------------------------------------------

void PhysicsWorld::Impl::CreateBody(BodyRecord& b) {
    b.compound = std::make_unique<btCompoundShape>();
    // The mass of 1 is provisional, since ApplyBodyFields sets the real one. The body holds a
    // plain pointer to the compound, which is still empty and must outlive it.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get());
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.tag);
    b.pose = PoseOf(b.rb->transform());
    if (!Finite(b.pose)) {
        WarnNotFinite(b.warnedNotFinite, *b.rb, "position or rotation");
        b.pose = Pose{};
    }
    b.body->setWorldTransform(ToBt(b.pose));
    b.body->setInterpolationWorldTransform(ToBt(b.pose));
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.tag.kind = ObjectTag::Body;
    b.tag.body = &b;
    b.tag.layer = b.rb->object().layer();
    // Kinematic state and layer are copied first, so ApplyBodyFields sees no change in them and
    // has nothing to take out and in again.
    b.kinematic = b.rb->kinematic;
    b.tag.dynamic = !b.kinematic;
    ApplyBodyFields(b, true);
    // Added last, because Bullet looks at the body's flags on adding it, for instance to decide
    // whether it gets the world's gravity.
    world.addRigidBody(b.body.get());
}

// Compares each field with the copy applied last and calls Bullet only for what changed; `all`
// forces everything for a new body. The copies hold the raw values, not the clamped ones: a drag
// of 3 is applied as 1 but remembered as 3, so it does not count as changed next time.
void PhysicsWorld::Impl::ApplyBodyFields(BodyRecord& b, bool all) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // Worked out first, because the copy in `b` is overwritten below while the last block still
    // needs the answer.
    const bool kinematicChanged = rb.kinematic != b.kinematic;
    const int layer = rb.object().layer();
    const bool layerChanged = layer != b.tag.layer;
    // Must come before the mass block: the rebuild resets b.mass, which makes that block compute
    // the inertia of the new shape in this same call.
    if (b.shapeDirty) RebuildCompound(b);
    if (all || kinematicChanged || b.mass != rb.mass) {
        b.kinematic = rb.kinematic;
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
            // An empty compound has no usable bounds. Its inertia stays zero, which Bullet treats
            // as a body that torques cannot turn.
            if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        body.updateInertiaTensor();
    }
    if (all || b.affectedByGravity != rb.affectedByGravity) {
        b.affectedByGravity = rb.affectedByGravity;
        if (b.affectedByGravity) {
            // The flag keeps the world from handing out its own gravity to the body, so it has to
            // change together with the gravity set here.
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
        // A locked axis gets factor 0, a free one 1. Constraints 20 = 4 + 16 lock position Y and
        // rotation X: linear (1,0,1), angular (0,1,1).
        auto free = [m](int bit) { return (m & bit) ? 0.0f : 1.0f; };
        using namespace RigidbodyConstraints;
        b.linearFactor = {free(FreezePositionX), free(FreezePositionY), free(FreezePositionZ)};
        b.angularFactor = {free(FreezeRotationX), free(FreezeRotationY), free(FreezeRotationZ)};
        body.setLinearFactor(ToBt(b.linearFactor));
        body.setAngularFactor(ToBt(b.angularFactor));
    }
    if (kinematicChanged || layerChanged) {
        // The tags are brought up to date before the objects are added again, so that new pairs
        // are judged by the new values.
        b.tag.dynamic = !b.kinematic;
        b.tag.layer = layer;
        for (ColliderRecord* t : b.triggers)
            t->tag.dynamic = b.tag.dynamic;
        if (body.isInWorld()) {
            // Pairs are filtered when they are made: take the body and its triggers out and in again.
            Readd(body);
            for (ColliderRecord* t : b.triggers)
                Readd(*t->object);
        }
    }
}

void PhysicsWorld::Impl::RebuildCompound(BodyRecord& b) {
    // There is no compound until CreateBody has run.
    if (!b.compound) return;
    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    for (size_t i = 0; i < b.solids.size(); ++i) {
        ColliderRecord& r = *b.solids[i];
        b.compound->addChildShape(ToBt(r.applied.pose), r.shape.get());
        // Building everything anew in the order of `solids` keeps child i of the compound equal to
        // solids[i].
        r.childIndex = static_cast<int>(i);
    }
    // Adding children only grows the bounds, so they are recomputed to shrink after a removal.
    b.compound->recalculateLocalAabb();
    b.shapeDirty = false;
    b.mass = -1;  // inertia follows the shape: recomputed by the next ApplyBodyFields
    if (b.body && b.body->isInWorld()) world.updateSingleAabb(b.body.get());
}

// Triggers are separate Bullet objects that the simulation does not carry along, so they are set
// from the body's current pose, bounds included.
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
    // The last loop uses b->body without a check, so bodies added since the previous Sync get
    // theirs first.
    for (auto& b : bodies)
        if (!b->body) CreateBody(*b);
    // Polling misses a Rigidbody that appears between a collider and its present body, since the
    // parent and the old ancestor are unchanged. This pass searches again for every watched
    // collider.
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
    // Runs after both loops above, which can send records back to pending, and before the body
    // loop, which builds the compounds marked dirty here.
    while (!pending.empty())
        Place(*pending.back());
    for (auto& b : bodies) {
        ApplyBodyFields(*b);
        // b->pose is the pose last agreed on by both sides, so a difference means the transform
        // was moved from outside and the body is teleported there.
        const Pose now = PoseOf(b->rb->transform());
        if (!Finite(now)) {
            // The body stays where it was, and its object goes back there.
            WarnNotFinite(b->warnedNotFinite, *b->rb, "position or rotation");
            b->rb->transform().SetPositionAndRotation(b->pose.position, b->pose.rotation);
        } else if (!(now == b->pose)) {
            b->pose = now;
            b->body->setWorldTransform(ToBt(now));
            // A kinematic body keeps its interpolation pose, from which the step derives its velocity.
            if (!b->kinematic) b->body->setInterpolationWorldTransform(ToBt(now));
            world.updateSingleAabb(b->body.get());
        }
        // Comes after the body has its final pose, and also runs when only a trigger's own offset
        // changed.
        PlaceTriggers(*b);
    }
}

// Does for the query tree what PollCollider does for the simulation, always in world space.
// `applied` is written before Update, which reads the new bounds from it.
void PhysicsWorld::Impl::RereadQueryOnly(ColliderRecord& r) {
    Collider& c = *r.collider;
    const ColliderSnapshot now = Snap(c, nullptr);
    if (now == r.applied) return;
    if (!c.queryOnly) {
        Replace(r);
        return;
    }
    if (!now.finite) {
        WarnNotFinite(r.warnedNotFinite, c, "size or placement");
        return;
    }
    r.applied = now;
    queryTree.Update(r);
}

void PhysicsWorld::Impl::FollowMovedQueryOnly() {
    if (queryOnly.empty()) return;  // marks stay until a collider needs them; a mark costs one test then
    Scene& scene = queryOnly.front()->collider->scene();
    for (Transform* root : scene.rootObjects())
        if (root->queryMarks() != 0) followStack.emplace_back(root, false);
    // Depth-first walk with its own stack that enters only marked branches. If the root has
    // kMovedBelow, child A kMoved and child B no mark, then A and all its descendants are reread
    // and B is skipped.
    while (!followStack.empty()) {
        auto [t, ancestorMoved] = followStack.back();
        followStack.pop_back();
        const uint8_t marks = t->queryMarks();
        t->ClearQueryMarks();
        // A moved ancestor moves everything below it, so from here down the marks no longer
        // matter.
        const bool moved = ancestorMoved || (marks & Transform::kMoved);
        if (moved)
            for (const auto& c : t->object().components())
                if (auto* collider = dynamic_cast<Collider*>(c.get());
                    collider && collider->record_ && collider->record_->home == Home::QueryOnly)
                    RereadQueryOnly(*collider->record_);
        if (moved || (marks & Transform::kMovedBelow))
            for (Transform* child : t->children())
                if (moved || child->queryMarks() != 0) followStack.emplace_back(child, moved);
    }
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
    // The component lets go of the record before it is freed, so a second call returns at the top.
    c.record_ = nullptr;
    RecordList& list = ListFor(r->home);
    SwapRemove(list, r->listIndex);  // frees the record
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    if (b->body) {
        // The body leaves the world first, then the compound drops its children, and only then are
        // the shapes freed below.
        world.removeRigidBody(b->body.get());
        while (b->compound->getNumChildShapes() > 0)
            b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
    }
    // Its colliders stay: they become static (or join an ancestor's body) at the next step or query.
    for (auto* list : {&b->solids, &b->triggers})
        for (ColliderRecord* r : *list) {
            // Only triggers have an object of their own. Unplace is not used here because it would
            // erase from the list being walked.
            if (r->object) world.removeCollisionObject(r->object.get());
            r->object.reset();
            r->shape.reset();
            r->body = nullptr;
            r->childIndex = -1;
            Rehome(*r, Home::Pending);
        }
    // From now on FindBody passes over this Rigidbody.
    rb.record_ = nullptr;
    SwapRemove(bodies, b->listIndex);
}

}  // namespace engine
