#pragma once
// Draws the shape renderers below its object from prepared buffers, for scenes of very many objects
// that rarely change (a block map: one object per block). The picture is the one the renderers
// would give drawn one by one; what changes is the cost:
//
//   - The opaque renderers are packed, in chunks of `chunkSize` (a cube of the group's own space),
//     into instance records that the renderer uploads once and draws with a few calls per chunk. A
//     frame without changes only culls and draws the chunks.
//   - An opaque box turned by quarter turns only (in the group's space) is drawn face by face, the
//     faces sorted by the direction they look in; a direction whose faces all turn their backs to the
//     camera costs nothing (the GPU would have culled every one of those triangles).
//   - With a grid (`gridCell` > 0), such a box that fills exactly one grid cell is a grid box, and a
//     face of a grid box that touches another grid box of the same group is not drawn: it is covered
//     by its neighbour from every side. A face is drawn with the very vertices and arithmetic of the
//     whole box (the box mesh's own corners), so the faces that remain give the same pixels.
//   - Changes are found, not announced: renderers that are switched on or off, made or destroyed, and
//     transforms that move, turn, scale or change parent (their change marks, see Transform). The next
//     frame prepares again only the chunks they touch (and, for grid boxes, the chunks of their
//     neighbours), so an edit shows on the very next frame. A mesh or colour changed in place on a
//     renderer is found by reading the renderers in turns, kFieldChecksPerFrame a frame: at once in
//     a group of up to that many, within a few frames in a bigger one.
//   - Blended renderers (alpha below 1) are not prepared: they are sorted far to near with the rest
//     of the frame, as always.
//
// A renderer belongs to the nearest enabled group at or above its object. Groups may nest; the
// inner one draws its own subtree. Renderers under an inactive object are in no group and are drawn
// by nobody, as ever.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/StaticChunk.h"

namespace engine::render {

class ShapeRenderer;
class RenderList;

class StaticGroup final : public Component {
  public:
    // Edge of one grid cell in the group's own units; 0 (or below) means no grid, no face removal.
    // A box is a grid box when, in the group's space, it is turned by quarter turns only, measures
    // exactly one cell along every axis and is centred on a cell (cell (i, j, k) has its centre at
    // gridCell × (i, j, k)).
    float gridCell = 0;
    // Edge of the cubes the group is prepared in, in the group's own units.
    float chunkSize = 32;
    // Whether the group's chunks go into the sun's shadow map. A landscape round the play, whose
    // ground would cover the whole map, keeps only its trees and rocks casting.
    bool castShadows = true;
    // Grid cells (i, j, k) that count as taken by an opaque grid box of the group without a box being
    // there: a face of a grid box against one is left out, as against a box. Lets a picture of a map
    // leave out the boxes enclosed on every side (they draw nothing) and still hide what they hid.
    // Read when chunks are prepared: set it before the group is first drawn (a change shows only in
    // chunks prepared again for other reasons). Empty: no such cells.
    std::function<bool(int64_t i, int64_t j, int64_t k)> coveredCell;

    // Renderers whose mesh and colour are read each frame (see above).
    static constexpr size_t kFieldChecksPerFrame = 65536;

    static void Reflect(TypeBuilder& b);

    void OnEnabled();
    void OnDisabled();

    // Brings the chunks up to date with the renderers below; the draw list calls it once per frame.
    void Prepare();
    // Makes room for `renderers` members in all, for a caller about to add many objects below the group
    // (a map's blocks), so that the list is not copied again and again as it grows.
    void Reserve(size_t renderers);

    const std::vector<std::unique_ptr<StaticChunk>>& chunks() const { return chunks_; }
    // Every renderer the group draws, in no particular order.
    const std::vector<ShapeRenderer*>& renderers() const { return renderers_; }

    struct BlendedInstance {
        const MeshInstance* instance;
        PrimitiveMesh mesh;
        Vector3 center;  // world bounding sphere
        float radius;
    };
    // The blended renderers as last prepared (they are drawn each frame, sorted with the others).
    template <class Fn>
    void ForEachBlended(Fn&& fn) const;

    // What the last Prepare did: renderers placed again, chunks whose instances were rebuilt.
    struct PrepareStats {
        uint32_t placed = 0;
        uint32_t chunksPrepared = 0;
    };
    const PrepareStats& lastPrepare() const { return lastPrepare_; }
    // The group's world matrix the chunks were prepared under (instances are in world space; face
    // planes in the group's).
    const Matrix4x4& preparedWorld() const { return preparedWorld_; }

  private:
    friend class RenderList;

    struct Member {
        MeshInstance instance{};  // world matrix and colour as last placed
        Color color{0, 0, 0, 0};  // the renderer's colour as last placed, to notice changes
        Vector3 center{0, 0, 0};  // world bounding sphere as last placed
        float radius = 0;
        uint64_t cell = 0;          // grid cell key, for grid boxes
        uint32_t chunk = kNoChunk;  // chunk index while placed
        uint8_t faceDirection[kBoxFaceCount] =
            {};                               // group-space direction (0 +X, 1 -X, ... 5 -Z) of each box face
        float facePlane[kBoxFaceCount] = {};  // and where its plane lies along that axis
        PrimitiveMesh mesh = PrimitiveMesh::Box;
        bool pending = true;  // placement to be read again
        bool placed = false;
        bool faces = false;  // drawn face by face (a box turned by quarter turns)
        bool grid = false;   // and filling one grid cell
        bool blended = false;
    };
    static constexpr uint32_t kNoChunk = 0xFFFFFFFFu;

    // Membership, called by the render list.
    void Add(ShapeRenderer& r);
    void Remove(ShapeRenderer& r);

    void MarkPending(Member& m);
    void MarkAllPending();
    void CollectMoved();
    void VisitMarked(Transform& t, bool isRoot, bool& childLeft);
    void MarkSubtreeMoved(Transform& top, bool isRoot, bool& childLeft);
    void VerifyMembership();
    void CheckRendererFields();
    void PlacePending();
    void Place(Member& m, const ShapeRenderer& r, const Matrix4x4& world);
    void Unplace(Member& m);
    void RebuildDirtyChunks();
    // Whether a grid box of the group, or coveredCell, takes the cell.
    bool Covered(uint64_t cell) const;
    uint32_t ChunkFor(uint64_t key);
    void MarkDirty(uint32_t chunk);
    void MarkNeighboursDirty(uint64_t cell);
    bool IsOtherGroup(const Transform& t) const;
    void Clear();

    std::vector<Member> members_;
    std::vector<ShapeRenderer*> renderers_;  // parallel to members_
    size_t pendingCount_ = 0;
    size_t fieldCursor_ = 0;  // where the next frame's reading of renderer fields starts
    size_t blendedCount_ = 0;

    std::vector<std::unique_ptr<StaticChunk>> chunks_;
    std::unordered_map<uint64_t, uint32_t> chunkByKey_;
    std::vector<uint8_t> chunkDirty_;  // parallel to chunks_
    std::vector<uint32_t> dirtyChunks_;
    // Grid boxes per cell (opaque ones only: only they cover their neighbours' faces).
    std::unordered_map<uint64_t, uint32_t> occupied_;

    Matrix4x4 preparedWorld_{0.0f};  // the group's world matrix the members were placed under
    float preparedCell_ = -1, preparedChunkSize = -1;
    PrepareStats lastPrepare_;
};

template <class Fn>
void StaticGroup::ForEachBlended(Fn&& fn) const {
    if (blendedCount_ == 0) return;
    for (const Member& m : members_)
        if (m.placed && m.blended) fn(BlendedInstance{&m.instance, m.mesh, m.center, m.radius});
}

}  // namespace engine::render
