#include "engine/physics/QueryTree.h"

namespace engine::detail {

btDbvtVolume QueryTree::VolumeOf(const ColliderRecord& r) {
    Vector3 min, max;
    ShapeBounds({r.applied.dims, r.applied.pose}, min, max);
    return btDbvtVolume::FromMM(ToBt(min), ToBt(max));
}

void QueryTree::Insert(ColliderRecord& r) {
    r.leaf = tree_.insert(VolumeOf(r), &r);
    // Inserting in grid order (how maps are built) makes a deep tree; one rotation pass per insert
    // keeps it shallow (depth 25 instead of 208 for 100,000 boxes) at no measurable cost.
    tree_.optimizeIncremental(1);
    ++size_;
}

void QueryTree::Update(ColliderRecord& r) {
    btDbvtVolume volume = VolumeOf(r);
    tree_.update(r.leaf, volume);
}

void QueryTree::Remove(ColliderRecord& r) {
    if (!r.leaf) return;
    tree_.remove(r.leaf);
    r.leaf = nullptr;
    --size_;
}

}  // namespace engine::detail
