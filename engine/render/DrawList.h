#pragma once
// What one frame draws, prepared on the CPU: the visible mesh renderers packed into per-instance
// records and grouped into batches of one mesh and material each (opaque first, then blended ones
// sorted far to near), the visible chunks of static groups (prepared by the groups themselves), and
// the live particles of the visible effects. Objects and chunks whose bounding volume lies outside
// the camera's view are left out, so they cost no vertex work.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Frustum.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/PrimitiveMesh.h"
#include "engine/render/StaticChunk.h"

namespace engine::render {

class Camera;
class ShapeRenderer;
class ParticleEffect;
class RenderList;
class StaticGroup;

// 20 bytes: world centre and edge length, colour.
struct ParticleInstance {
    float center[3];
    float size;
    uint8_t color[4];
};

struct DrawBatch {
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    bool transparent = false;
    uint32_t first = 0;  // into instances()
    uint32_t count = 0;
};

// A chunk of a static group in view, with the face slices worth drawing (bit d: the faces that look
// along direction d, not all turned away from the camera).
struct StaticDraw {
    const StaticChunk* chunk = nullptr;
    uint8_t faceMask = 0;
};

struct ParticleBatch {
    bool additive = false;
    uint32_t first = 0;  // into particleInstances()
    uint32_t count = 0;
};

class DrawList {
  public:
    // Off: the renderers of static groups are drawn one by one like every other (every face of
    // every box), for comparison.
    bool useStaticGroups = true;

    // Collects what `camera` sees of `list`. Particle effects advance by `particleSeconds` first.
    void Build(const RenderList& list, const Camera& camera, float particleSeconds);
    // The same with an explicit view (benchmarks and tests without a camera component).
    void Build(const RenderList& list, const Matrix4x4& viewProjection, const Vector3& cameraPosition,
               float particleSeconds);
    // What casts shadows into a light's view `viewProjection`: the opaque renderers and the chunks of
    // static groups in it. Blended renderers and particles cast none. Static groups are taken as the
    // last Build prepared them, so this comes after the camera's Build of the same frame.
    // Of static groups' box faces, only those turned towards the light (travelling along
    // `lightDirection`) are kept: the others would be culled anyway.
    void BuildCasters(const RenderList& list, const Matrix4x4& viewProjection, const Vector3& lightDirection);
    void Clear();

    const std::vector<MeshInstance>& instances() const { return instances_; }
    const std::vector<DrawBatch>& batches() const { return batches_; }
    const std::vector<ParticleInstance>& particleInstances() const { return particles_; }
    const std::vector<ParticleBatch>& particleBatches() const { return particleBatches_; }
    // The chunks of static groups in view, prepared and not empty.
    const std::vector<StaticDraw>& staticChunks() const { return staticChunks_; }
    // Ids of every chunk of every enabled group, in view or not (GPU copies of others can go).
    const std::vector<uint64_t>& liveChunkIds() const { return liveChunkIds_; }
    size_t consideredCount() const { return considered_; }
    size_t culledCount() const { return culled_; }
    // Chunks prepared again this frame, over all groups.
    size_t chunksPrepared() const { return chunksPrepared_; }

  private:
    struct Sorted {
        float depth;
        MeshInstance instance;
    };
    void AddParticles(ParticleEffect& system, const Frustum& frustum, float seconds);
    void AddRenderer(const ShapeRenderer& r, const Matrix4x4& m, const Frustum& frustum,
                     const Vector3& cameraPosition);
    void AddGroup(StaticGroup& group, const Frustum& frustum, const Vector3& cameraPosition);
    // Which face slices of a chunk are worth drawing: those not all turned away from an eye at a
    // point (`fromPoint`), or from a light travelling along direction `v`.
    struct FaceFilter {
        bool fromPoint;
        Vector3 v;
    };
    void AddChunks(const StaticGroup& group, const Frustum& frustum, const FaceFilter& filter);
    void MakeMeshBatches();

    std::vector<MeshInstance> instances_;
    std::vector<DrawBatch> batches_;
    std::vector<ParticleInstance> particles_;
    std::vector<ParticleBatch> particleBatches_;
    std::vector<MeshInstance> opaque_[kPrimitiveMeshCount];
    std::vector<Sorted> blended_[kPrimitiveMeshCount];
    std::vector<ParticleInstance> additiveParticles_, blendedParticles_;
    std::vector<StaticDraw> staticChunks_;
    std::vector<uint64_t> liveChunkIds_;
    size_t considered_ = 0;
    size_t culled_ = 0;
    size_t chunksPrepared_ = 0;
};

}  // namespace engine::render
