#pragma once
// Internal: the home of query-only colliders. A bounding-volume tree of their world bounds and
// nothing else: no collision objects, no broadphase pairs, never stepped. Inserting 100,000 boxes
// costs tens of milliseconds and the simulation step nothing at all.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstddef>

#include "engine/physics/PhysicsRecords.h"

namespace engine::detail {

class QueryTree {
  public:
    QueryTree() = default;
    ~QueryTree() { tree_.clear(); }
    QueryTree(const QueryTree&) = delete;
    QueryTree& operator=(const QueryTree&) = delete;

    // Keyed by the record's applied snapshot (world pose and dims).
    void Insert(ColliderRecord& r);
    void Update(ColliderRecord& r);
    void Remove(ColliderRecord& r);
    size_t size() const { return size_; }

    // Calls fn(ColliderRecord&) for each record whose bounds overlap [min, max].
    template <class Fn>
    void Query(const Vector3& min, const Vector3& max, Fn&& fn) const {
        struct Policy : btDbvt::ICollide {
            Fn* fn;
            void Process(const btDbvtNode* leaf) override {
                (*fn)(*static_cast<ColliderRecord*>(leaf->data));
            }
        } policy;
        policy.fn = &fn;
        const btDbvtVolume volume = btDbvtVolume::FromMM(ToBt(min), ToBt(max));
        tree_.collideTV(tree_.m_root, volume, policy);
    }

  private:
    static btDbvtVolume VolumeOf(const ColliderRecord& r);
    btDbvt tree_;
    size_t size_ = 0;
};

}  // namespace engine::detail
