/*
 * Turns the renderers below a group into chunks of instance records and keeps them current. Each
 * frame Prepare marks members pending when the group, their transforms or their fields have
 * changed, places those again, then rebuilds the chunks this made dirty. Placing must be finished
 * before rebuilding starts, because the faces a grid box hides depend on the final counts in
 * occupied_. Add and Remove change the membership between frames. Members, chunks and dirty flags
 * refer to each other by index, so the parallel vectors have to grow and shrink together.
 */
#include "engine/render/StaticGroup.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShapeRenderer.h"

namespace engine::render {
namespace {

// Cell and chunk coordinates are packed into 21 bits per axis.
constexpr int64_t kCoordLimit = int64_t(1) << 20;
constexpr uint64_t kCoordMask = (uint64_t(1) << 21) - 1;

// Shifts each coordinate by 2^20 so that it is stored without a sign: 0 becomes 1048576 and -1
// becomes 1048575. Values outside the range are clamped first, so they cannot spill into the bits
// of the next axis.
uint64_t PackCoords(int64_t x, int64_t y, int64_t z) {
    const auto part = [](int64_t v) {
        return static_cast<uint64_t>(std::clamp(v, -kCoordLimit, kCoordLimit - 1) + kCoordLimit) & kCoordMask;
    };
    return part(x) | (part(y) << 21) | (part(z) << 42);
}

void UnpackCoords(uint64_t key, int64_t out[3]) {
    for (int a = 0; a < 3; ++a)
        out[a] = static_cast<int64_t>((key >> (21 * a)) & kCoordMask) - kCoordLimit;
}

// C++ division rounds towards zero, which would put cells on both sides of the origin into chunk
// 0. With 4 cells per chunk, -1 / 4 gives 0 with a remainder, so the result is corrected to -1,
// while -4 / 4 is exact and stays -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Direction d (0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z) as an axis and a step.
constexpr int kAxisOf[kBoxFaceCount] = {0, 0, 1, 1, 2, 2};
constexpr int kStepOf[kBoxFaceCount] = {1, -1, 1, -1, 1, -1};

uint64_t NeighbourCell(uint64_t cell, int direction) {
    int64_t c[3];
    UnpackCoords(cell, c);
    c[kAxisOf[direction]] += kStepOf[direction];
    return PackCoords(c[0], c[1], c[2]);
}

// Counting from 1 leaves the default id 0 to chunks that were never numbered. Relaxed order is
// enough, since only uniqueness matters.
std::atomic<uint64_t> nextChunkId{1};

// The placement of `t` in the space of its ancestor `group`.
Matrix4x4 RelativeMatrix(const Transform& t, const Transform& group) {
    if (&t == &group) return Matrix4x4(1.0f);
    // Built from local placements up to the group, not from world matrices, so moving the group
    // itself leaves the result, and with it the cells and chunks, unchanged.
    Matrix4x4 m = math::TRS(t.localPosition(), t.localRotation(), t.localScale());
    for (const Transform* p = t.parent(); p && p != &group; p = p->parent())
        m = math::TRS(p->localPosition(), p->localRotation(), p->localScale()) * m;
    return m;
}

// Whether a unit box placed by `g` (in the group's space) is turned by quarter turns only; if so, for
// each face of the box mesh, the group-space direction it looks in and where its plane lies.
bool ClassifyQuarterTurned(const Matrix4x4& g, uint8_t directions[kBoxFaceCount], float planes[kBoxFaceCount],
                           int axisOf[3], float extent[3]) {
    constexpr float kTolerance = 1e-4f;
    int signOf[3];
    bool used[3] = {false, false, false};
    for (int c = 0; c < 3; ++c) {
        // Column c is where the box's own axis c ends up; its largest component names the group
        // axis it may be lying along.
        const Vector3 v(g[c]);
        int a = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(v[k]) > std::fabs(v[a])) a = k;
        const float length = std::fabs(v[a]);
        // The negated comparison also turns away NaN. An axis already used means two columns point
        // the same way, so the box is not a plain quarter turn.
        if (!(length > 0) || !std::isfinite(length) || used[a]) return false;
        for (int k = 0; k < 3; ++k)
            if (k != a && std::fabs(v[k]) > kTolerance * length) return false;
        used[a] = true;
        axisOf[c] = a;
        signOf[c] = v[a] > 0 ? 1 : -1;
        extent[c] = length;
    }
    // Example: a turn that sends the mesh's X axis to -Z gives axisOf[0] = 2 and signOf[0] = -1.
    // Face 0 (+X) then gets sign -1, direction 2 * 2 + 1 = 5, and a plane half an extent below the
    // centre's z.
    for (int f = 0; f < kBoxFaceCount; ++f) {
        const int meshAxis = f / 2;
        const int sign = kStepOf[f] * signOf[meshAxis];
        const int axis = axisOf[meshAxis];
        directions[f] = static_cast<uint8_t>(axis * 2 + (sign > 0 ? 0 : 1));
        planes[f] = g[3][axis] + static_cast<float>(sign) * 0.5f * extent[meshAxis];
    }
    return true;
}

// Whether a quarter-turned box (axes and extents from ClassifyQuarterTurned) fills exactly one grid
// cell; if so, which.
bool ClassifyGridBox(const Matrix4x4& g, float cell, const float extent[3], uint64_t& key) {
    // The size tolerance is a fraction of the cell's edge, the centre tolerance a fraction of a
    // cell. With a cell of 2, a centre at 6.001 gives q = 3.0005 and is accepted as cell 3.
    constexpr float kSizeTolerance = 1e-4f, kCentreTolerance = 1e-3f;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(extent[c] - cell) > kSizeTolerance * cell) return false;
    int64_t coords[3];
    for (int a = 0; a < 3; ++a) {
        const float q = g[3][a] / cell;
        const float r = std::round(q);
        // Written so that NaN fails too. The limit keeps accepted coordinates inside the range
        // PackCoords can hold, so two different cells never share a key.
        if (!(std::fabs(q - r) <= kCentreTolerance) || std::fabs(r) >= static_cast<float>(kCoordLimit))
            return false;
        coords[a] = static_cast<int64_t>(r);
    }
    key = PackCoords(coords[0], coords[1], coords[2]);
    return true;
}

}  // namespace

void StaticGroup::Reflect(TypeBuilder& b) {
    b.Field("gridCell", &StaticGroup::gridCell);
    b.Field("chunkSize", &StaticGroup::chunkSize);
    b.Field("castShadows", &StaticGroup::castShadows);
}

// --- membership ---------------------------------------------------------------------------------

void StaticGroup::OnEnabled() {
    RenderList& list = RenderList::Of(scene());
    list.Add(*this);
    // Renderers already drawn by someone else (loose, or by a group further up) are ours now.
    std::vector<Transform*> stack{&transform()};
    // Walks the subtree with its own stack, so a deep hierarchy does not use up the call stack.
    // Whatever lies below another group is left to that group.
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t != &transform() && IsOtherGroup(*t)) continue;
        for (const auto& c : t->object().components())
            if (auto* r = dynamic_cast<ShapeRenderer*>(c.get()); r && r->group_ != this && r->IsRegistered())
                list.Regroup(*r);
        for (Transform* child : t->children())
            stack.push_back(child);
    }
}

void StaticGroup::OnDisabled() {
    RenderList* list = RenderList::Find(scene());
    if (list) list->Remove(*this);
    // When the whole subtree goes (switched off or destroyed), its renderers are switched off right
    // after this and simply leave; only renderers that stay live find a new home.
    const bool subtreeGoes = !object().activeInHierarchy() || object().IsBeingDestroyed();
    // Taken out before Clear empties the vector. Each renderer's link to this group is cut before
    // it is handed back to the list, since its index means nothing any more.
    std::vector<ShapeRenderer*> members = std::move(renderers_);
    Clear();
    for (ShapeRenderer* r : members) {
        r->group_ = nullptr;
        r->groupIndex_ = -1;
        if (!list || !r->IsLive()) continue;
        // A renderer that has left the subtree since the last Prepare is still a member here; it
        // fails this test and is added to the list again even when the subtree goes.
        if (subtreeGoes && r->transform().IsChildOf(transform())) continue;
        list->Add(*r);
    }
}

void StaticGroup::Clear() {
    members_.clear();
    renderers_.clear();
    pendingCount_ = blendedCount_ = 0;
    chunks_.clear();
    chunkByKey_.clear();
    chunkDirty_.clear();
    dirtyChunks_.clear();
    occupied_.clear();
    // A zero matrix differs from the group's usual world matrix, whose last element is 1, so the
    // next Prepare places everything again.
    preparedWorld_ = Matrix4x4(0.0f);
    preparedCell_ = preparedChunkSize = -1;
}

void StaticGroup::Reserve(size_t renderers) {
    members_.reserve(renderers);
    renderers_.reserve(renderers);
}

void StaticGroup::Add(ShapeRenderer& r) {
    r.group_ = this;
    r.groupIndex_ = static_cast<int>(members_.size());
    members_.emplace_back();
    renderers_.push_back(&r);
    // A new Member starts out pending, so it is counted here directly; MarkPending would return
    // without counting it.
    ++pendingCount_;
}

// Fills the gap with the last member, so removal takes constant time but changes the order.
// Removing index 2 of 5 moves member 4 to index 2 and updates its groupIndex_.
void StaticGroup::Remove(ShapeRenderer& r) {
    const auto i = static_cast<size_t>(r.groupIndex_);
    Member& m = members_[i];
    if (m.pending) --pendingCount_;
    // Must come before the slot is overwritten, because it reads the member's chunk and cell. A
    // member can be pending and placed at once: its old placement counts until it is placed again.
    if (m.placed) Unplace(m);
    const size_t last = members_.size() - 1;
    if (i != last) {
        members_[i] = members_[last];
        renderers_[i] = renderers_[last];
        renderers_[i]->groupIndex_ = static_cast<int>(i);
    }
    members_.pop_back();
    renderers_.pop_back();
    r.group_ = nullptr;
    r.groupIndex_ = -1;
}

bool StaticGroup::IsOtherGroup(const Transform& t) const {
    const RenderList* list = RenderList::Find(scene());
    const StaticGroup* g = list ? list->GroupAt(t) : nullptr;
    return g && g != this;
}

// --- finding what changed -------------------------------------------------------------------------

void StaticGroup::MarkPending(Member& m) {
    // Keeps pendingCount_ equal to the number of pending members, which lets PlacePending skip its
    // walk when it is zero.
    if (m.pending) return;
    m.pending = true;
    ++pendingCount_;
}

void StaticGroup::MarkAllPending() {
    for (Member& m : members_)
        MarkPending(m);
}

void StaticGroup::CollectMoved() {
    Transform& root = transform();
    // In a frame without changes this one read is all the search for moved transforms costs.
    if (root.changeMarks() == 0) return;
    bool childLeft = false;
    VisitMarked(root, true, childLeft);
    if (childLeft) VerifyMembership();
}

void StaticGroup::VisitMarked(Transform& t, bool isRoot, bool& childLeft) {
    if (!isRoot && IsOtherGroup(t)) return;  // a group of its own watches that subtree
    const uint8_t marks = t.changeMarks();
    if (marks & Transform::kChildLeft) childLeft = true;
    if (marks & Transform::kMoved) {
        // A moved transform changes the world placement of everything below it, so the whole
        // subtree is taken and not just its marked children. That walk clears the marks itself.
        MarkSubtreeMoved(t, isRoot, childLeft);
        return;
    }
    t.ClearChangeMarks();
    if (marks & Transform::kMovedBelow)
        for (Transform* child : t.children())
            if (child->changeMarks() != 0) VisitMarked(*child, false, childLeft);
}

void StaticGroup::MarkSubtreeMoved(Transform& top, bool isRoot, bool& childLeft) {
    RenderList* list = RenderList::Find(scene());
    std::vector<Transform*> stack{&top};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if ((t != &top || !isRoot) && IsOtherGroup(*t)) continue;
        // Has to be read before the marks are cleared, or a child that left from inside a moved
        // subtree would go unnoticed.
        if (t->changeMarks() & Transform::kChildLeft) childLeft = true;
        t->ClearChangeMarks();
        for (const auto& c : t->object().components()) {
            auto* r = dynamic_cast<ShapeRenderer*>(c.get());
            if (!r) continue;
            if (r->group_ == this)
                MarkPending(members_[static_cast<size_t>(r->groupIndex_)]);
            else if (list && r->IsRegistered())
                list->Regroup(*r);  // moved in from elsewhere
        }
        for (Transform* child : t->children())
            stack.push_back(child);
    }
}

// A renderer that left can no longer be reached by walking down from the group, so each member is
// followed upwards instead. The search starts at the renderer's own transform, as the group may
// sit on the same object, and ends early at a nearer group.
void StaticGroup::VerifyMembership() {
    RenderList* list = RenderList::Find(scene());
    if (!list) return;
    for (size_t i = renderers_.size(); i-- > 0;) {
        ShapeRenderer* r = renderers_[i];
        bool here = false;
        for (const Transform* t = &r->transform(); t; t = t->parent()) {
            if (t == &transform()) {
                here = true;
                break;
            }
            if (IsOtherGroup(*t)) break;
        }
        if (!here) list->Regroup(*r);  // swaps the last member into i, which was checked already
    }
}

void StaticGroup::CheckRendererFields() {
    // Reading every renderer of a big group each frame would cost more than drawing it (a cache miss
    // apiece): up to kFieldChecksPerFrame renderers are read per frame, in turns, so that a mesh or
    // colour changed in place on one of a group of a million shows within a few frames. Everything
    // else (switching on and off, moving, turning, scaling, parents) is found at once.
    const size_t n = members_.size();
    if (n == 0) return;
    // With 150000 members, two frames read 65536 each and the third reaches the remaining 18928
    // before starting again at the front.
    const size_t count = std::min(n, kFieldChecksPerFrame);
    constexpr size_t kAhead = 12;  // fetch a few renderers ahead: the walk is bound by memory
    for (size_t k = 0; k < count; ++k) {
        // Also catches a cursor left past the end after members were removed.
        if (fieldCursor_ >= n) fieldCursor_ = 0;
        const size_t i = fieldCursor_++;
        if (i + kAhead < n) __builtin_prefetch(&renderers_[i + kAhead]->color);
        Member& m = members_[i];
        if (m.pending) continue;
        const ShapeRenderer& r = *renderers_[i];
        // Compares the unpacked colour, so Place has to store it even when the packed bytes are
        // equal; otherwise the member would be marked again on each turn.
        if (r.mesh != m.mesh || r.color != m.color) MarkPending(m);
    }
}

// --- placement ----------------------------------------------------------------------------------

uint32_t StaticGroup::ChunkFor(uint64_t key) {
    // The index is the size before the push, so it is right only if the chunk and its dirty flag
    // are both appended below. Chunks that become empty stay, which keeps the indices held by
    // members valid.
    auto [it, added] = chunkByKey_.try_emplace(key, static_cast<uint32_t>(chunks_.size()));
    if (added) {
        auto chunk = std::make_unique<StaticChunk>();
        chunk->id = nextChunkId.fetch_add(1, std::memory_order_relaxed);
        chunks_.push_back(std::move(chunk));
        chunkDirty_.push_back(0);
    }
    return it->second;
}

void StaticGroup::MarkDirty(uint32_t chunk) {
    // The flag keeps a chunk from entering the list twice; the rebuild gives each entry its own
    // staging slot.
    if (chunk == kNoChunk || chunkDirty_[chunk]) return;
    chunkDirty_[chunk] = 1;
    dirtyChunks_.push_back(chunk);
}

// Filling or emptying a cell changes which faces its six neighbours show, and those may lie in
// other chunks. With a cell of 1 and chunks of 32, cell 31 is in chunk 0 but its +X neighbour 32
// is in chunk 1. Chunks that do not exist are not created.
void StaticGroup::MarkNeighboursDirty(uint64_t cell) {
    const int64_t perChunk = std::max<int64_t>(1, std::llround(chunkSize / gridCell));
    for (int d = 0; d < kBoxFaceCount; ++d) {
        int64_t c[3];
        UnpackCoords(NeighbourCell(cell, d), c);
        auto it = chunkByKey_.find(
            PackCoords(FloorDiv(c[0], perChunk), FloorDiv(c[1], perChunk), FloorDiv(c[2], perChunk)));
        if (it != chunkByKey_.end()) MarkDirty(it->second);
    }
}

void StaticGroup::Unplace(Member& m) {
    if (m.blended) {
        --blendedCount_;
    } else {
        MarkDirty(m.chunk);
        if (m.grid) {
            auto it = occupied_.find(m.cell);
            // Several boxes may share a cell, so the neighbours' faces are uncovered only when the
            // last one leaves.
            if (it != occupied_.end() && --it->second == 0) {
                occupied_.erase(it);
                MarkNeighboursDirty(m.cell);
            }
        }
    }
    m.placed = false;
    m.chunk = kNoChunk;
}

// Works out the new placement in `next` and compares it with the old one, so a member that was
// only suspected of changing need not dirty its chunk. The caller clears the pending flag, also
// after the early return.
void StaticGroup::Place(Member& m, const ShapeRenderer& r, const Matrix4x4& world) {
    Member next;
    next.instance = PackInstance(world, r.color);
    next.color = r.color;
    next.mesh = r.mesh;
    next.blended = r.transparent();
    const MeshData& mesh = MeshData::Primitive(r.mesh);
    next.center = Vector3(world * Vector4(mesh.boundsCenter, 1.0f));
    // Scaling by the largest axis keeps the sphere around the mesh when the scale is uneven: a
    // radius of 0.5 under scale (1, 3, 1) becomes 1.5.
    next.radius = mesh.boundsRadius * LargestAxisScale(world);

    uint64_t chunkKey = 0;
    if (!next.blended) {
        const Matrix4x4 local = RelativeMatrix(r.transform(), transform());
        int axes[3];
        float extent[3];
        if (r.mesh == PrimitiveMesh::Box)
            next.faces = ClassifyQuarterTurned(local, next.faceDirection, next.facePlane, axes, extent);
        if (next.faces && gridCell > 0) next.grid = ClassifyGridBox(local, gridCell, extent, next.cell);
        if (next.grid) {
            // Grid boxes are assigned by whole cells, at least one per chunk: 32 / 1.5 rounds to
            // 21 cells. MarkNeighboursDirty must use the same formula, or it would look up the
            // wrong chunks.
            const int64_t perChunk = std::max<int64_t>(1, std::llround(chunkSize / gridCell));
            int64_t c[3];
            UnpackCoords(next.cell, c);
            chunkKey =
                PackCoords(FloorDiv(c[0], perChunk), FloorDiv(c[1], perChunk), FloorDiv(c[2], perChunk));
        } else if (chunkSize > 0) {
            // Other renderers go by their origin: -5 in chunks of 32 lands in -1. The clamp comes
            // before the conversion because converting a float outside the integer's range is
            // undefined.
            const auto at = [&](int a) {
                const float q = std::floor(local[3][a] / chunkSize);
                return std::isfinite(q) ? static_cast<int64_t>(std::clamp(q, -1e9f, 1e9f)) : 0;
            };
            chunkKey = PackCoords(at(0), at(1), at(2));
        }
    }

    // Looks the key up without ChunkFor, so that a mere comparison creates no chunk.
    const auto sameChunk = [&] {
        if (m.blended) return true;
        auto it = chunkByKey_.find(chunkKey);
        return it != chunkByKey_.end() && it->second == m.chunk;
    };
    if (m.placed && m.blended == next.blended && m.mesh == next.mesh && m.faces == next.faces &&
        m.grid == next.grid &&
        (!m.grid || (m.cell == next.cell &&
                     std::memcmp(m.faceDirection, next.faceDirection, sizeof m.faceDirection) == 0)) &&
        std::memcmp(&m.instance, &next.instance, sizeof(MeshInstance)) == 0 && sameChunk()) {
        m.color = next.color;  // a colour that packs to the same bytes draws the same
        return;
    }
    // The old cell and chunk are released before `m` is overwritten, while they can still be read.
    if (m.placed) Unplace(m);
    next.pending = false;
    next.placed = true;
    if (next.blended) {
        ++blendedCount_;
    } else {
        next.chunk = ChunkFor(chunkKey);
        MarkDirty(next.chunk);
        // Only the first box in a cell covers anything new; a second one just raises the count.
        if (next.grid && ++occupied_[next.cell] == 1) MarkNeighboursDirty(next.cell);
    }
    m = next;
    ++lastPrepare_.placed;
}

void StaticGroup::PlacePending() {
    if (pendingCount_ == 0) return;
    WorldMatrixCache world;
    for (size_t i = 0; i < members_.size(); ++i) {
        Member& m = members_[i];
        if (!m.pending) continue;
        const ShapeRenderer& r = *renderers_[i];
        Place(m, r, world.Of(r.transform()));
        m.pending = false;
    }
    pendingCount_ = 0;
}

bool StaticGroup::Covered(uint64_t cell) const {
    if (occupied_.count(cell)) return true;
    // Calling an empty std::function would throw, so it is tested first.
    if (!coveredCell) return false;
    int64_t c[3];
    UnpackCoords(cell, c);
    return coveredCell(c[0], c[1], c[2]);
}

// Chunks do not know their members, so one pass over the whole group sorts the records into a
// staging area per dirty chunk. The cost follows the size of the group more than the number of
// dirty chunks.
void StaticGroup::RebuildDirtyChunks() {
    if (dirtyChunks_.empty()) return;
    struct Staging {
        std::vector<MeshInstance> faces[kBoxFaceCount];  // by direction
        float planeMin[kBoxFaceCount], planeMax[kBoxFaceCount];
        std::vector<MeshInstance> meshes[kPrimitiveMeshCount];
        Vector3 lo{1e30f}, hi{-1e30f};
        uint32_t members = 0, hidden = 0;
        Staging() {
            for (int d = 0; d < kBoxFaceCount; ++d) {
                // The inverted range lets the first face set both ends; a direction without faces
                // keeps min above max.
                planeMin[d] = 1e30f;
                planeMax[d] = -1e30f;
            }
        }
    };
    // Maps a chunk index to its staging slot: with dirty chunks {7, 2}, slotOf[7] is 0, slotOf[2]
    // is 1 and the others stay -1.
    std::vector<int32_t> slotOf(chunks_.size(), -1);
    std::vector<Staging> staging(dirtyChunks_.size());
    for (size_t s = 0; s < dirtyChunks_.size(); ++s)
        slotOf[dirtyChunks_[s]] = static_cast<int32_t>(s);

    for (const Member& m : members_) {
        if (!m.placed || m.blended || slotOf[m.chunk] < 0) continue;
        Staging& st = staging[static_cast<size_t>(slotOf[m.chunk])];
        ++st.members;
        // Counted before any face is dropped, so a box with all its faces hidden still widens the
        // bounds.
        st.lo = glm::min(st.lo, m.center - Vector3(m.radius));
        st.hi = glm::max(st.hi, m.center + Vector3(m.radius));
        if (!m.faces) {
            st.meshes[static_cast<size_t>(m.mesh)].push_back(m.instance);
            continue;
        }
        for (int f = 0; f < kBoxFaceCount; ++f) {
            // Two numberings meet here: f is the face of the box mesh and goes into the record, d
            // is where that face looks in the group's space and selects the slice.
            const int d = m.faceDirection[f];
            if (m.grid && Covered(NeighbourCell(m.cell, d))) {
                ++st.hidden;
                continue;
            }
            MeshInstance face = m.instance;
            face.color[3] = static_cast<uint8_t>(f);  // an opaque record's alpha names the face it draws
            st.faces[d].push_back(face);
            st.planeMin[d] = std::min(st.planeMin[d], m.facePlane[f]);
            st.planeMax[d] = std::max(st.planeMax[d], m.facePlane[f]);
        }
    }

    for (size_t s = 0; s < dirtyChunks_.size(); ++s) {
        StaticChunk& chunk = *chunks_[dirtyChunks_[s]];
        Staging& st = staging[s];
        chunk.instances.clear();
        // Slices lie end to end, each starting at the size reached so far: after 10 records, a
        // slice of 4 gets first = 10 and count = 4.
        const auto append = [&](InstanceSlice& slice, const std::vector<MeshInstance>& from) {
            slice.first = static_cast<uint32_t>(chunk.instances.size());
            slice.count = static_cast<uint32_t>(from.size());
            chunk.instances.insert(chunk.instances.end(), from.begin(), from.end());
        };
        for (int d = 0; d < kBoxFaceCount; ++d) {
            FaceSlice& slice = chunk.faces[static_cast<size_t>(d)];
            append(slice, st.faces[d]);
            slice.planeMin = st.planeMin[d];
            slice.planeMax = st.planeMax[d];
        }
        for (int k = 0; k < kPrimitiveMeshCount; ++k)
            append(chunk.meshes[static_cast<size_t>(k)], st.meshes[k]);
        chunk.instances.shrink_to_fit();
        chunk.memberCount = st.members;
        chunk.facesHidden = st.hidden;
        chunk.boundsMin = st.members ? st.lo : Vector3(0);
        chunk.boundsMax = st.members ? st.hi : Vector3(-1);
        // Raised for an emptied chunk as well, so that an uploaded copy of its old records is seen
        // to be stale.
        ++chunk.version;
        chunkDirty_[dirtyChunks_[s]] = 0;
    }
    lastPrepare_.chunksPrepared = static_cast<uint32_t>(dirtyChunks_.size());
    dirtyChunks_.clear();
}

void StaticGroup::Prepare() {
    lastPrepare_ = {};
    if (gridCell != preparedCell_ || chunkSize != preparedChunkSize) {
        // Cells and chunks mean something else now: start over.
        chunks_.clear();
        chunkByKey_.clear();
        chunkDirty_.clear();
        dirtyChunks_.clear();
        occupied_.clear();
        blendedCount_ = 0;
        // The flags are reset by hand because Unplace would look up chunks and cells that were
        // just cleared.
        for (Member& m : members_) {
            m.placed = false;
            m.chunk = kNoChunk;
            MarkPending(m);
        }
        preparedCell_ = gridCell;
        preparedChunkSize = chunkSize;
    }
    const Matrix4x4 world = transform().LocalToWorld();
    // Records hold world matrices, so a group that moved needs every member placed again even
    // though its cells stay the same.
    if (world != preparedWorld_) {
        MarkAllPending();
        preparedWorld_ = world;
    }
    CollectMoved();
    CheckRendererFields();
    PlacePending();
    RebuildDirtyChunks();
}

}  // namespace engine::render
