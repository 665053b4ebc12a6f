/*
 * Sorts what a scene shows into flat instance arrays and batches, each batch being a range of one
 * array. Build does this for a camera's view and BuildCasters for a light's, and both start by
 * clearing the previous result. Shapes outside the frustum are dropped, the rest are collected per
 * mesh kind in opaque and blended buckets, and MakeMeshBatches then flattens the buckets. Static
 * groups go by chunk, with a mask of the face directions worth drawing, while their blended
 * members join the ordinary blended shapes. Particles are gathered last, in arrays of their own.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshData.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticGroup.h"

namespace engine::render {
namespace {

// Does not clamp t itself; AddParticles passes a value already held to 0 to 1.
Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// Everything after this appends or adds to counters, so a list that skipped it would carry the
// previous build's instances and counts along.
void DrawList::Clear() {
    instances_.clear();
    batches_.clear();
    particles_.clear();
    particleBatches_.clear();
    for (auto& v : opaque_)
        v.clear();
    for (auto& v : blended_)
        v.clear();
    additiveParticles_.clear();
    blendedParticles_.clear();
    staticChunks_.clear();
    liveChunkIds_.clear();
    considered_ = culled_ = chunksPrepared_ = 0;
}

void DrawList::Build(const RenderList& list, const Camera& camera, float particleSeconds) {
    Build(list, camera.viewProjectionMatrix(), camera.transform().position(), particleSeconds);
}

// Loose shapes and group members must all be in their buckets before MakeMeshBatches runs, because
// blended ones from both sources are sorted together. Each call also moves the particle effects on
// by particleSeconds, so building twice with the same value ages them twice.
void DrawList::Build(const RenderList& list, const Matrix4x4& viewProjection, const Vector3& cameraPosition,
                     float particleSeconds) {
    Clear();
    const Frustum frustum(viewProjection);
    WorldMatrixCache world;
    const auto& renderers = list.renderers();
    considered_ = renderers.size();
    for (const ShapeRenderer* r : renderers)
        AddRenderer(*r, world.Of(r->transform()), frustum, cameraPosition);
    for (StaticGroup* group : list.groups()) {
        if (useStaticGroups) {
            AddGroup(*group, frustum, cameraPosition);
            continue;
        }
        // With static groups switched off, the members are culled and instanced one by one like
        // loose shapes; AddChunks, which otherwise counts them, is not reached.
        considered_ += group->renderers().size();
        for (const ShapeRenderer* r : group->renderers())
            AddRenderer(*r, world.Of(r->transform()), frustum, cameraPosition);
    }
    MakeMeshBatches();

    // Near chunks first: what they cover farther away then fails the depth test before it is shaded.
    std::sort(staticChunks_.begin(), staticChunks_.end(), [&](const StaticDraw& a, const StaticDraw& b) {
        const Vector3 da = (a.chunk->boundsMin + a.chunk->boundsMax) * 0.5f - cameraPosition;
        const Vector3 db = (b.chunk->boundsMin + b.chunk->boundsMax) * 0.5f - cameraPosition;
        return glm::dot(da, da) < glm::dot(db, db);
    });
    for (ParticleEffect* p : list.particleSystems())
        AddParticles(*p, frustum, particleSeconds);
    // Blended particles go in first and additive ones after them, each as one batch. With 5
    // blended and 3 additive particles the batches start at 0 and 5, so the additive start has to
    // be read before its particles are inserted.
    if (!blendedParticles_.empty()) {
        particleBatches_.push_back({false, 0, static_cast<uint32_t>(blendedParticles_.size())});
        particles_.insert(particles_.end(), blendedParticles_.begin(), blendedParticles_.end());
    }
    if (!additiveParticles_.empty()) {
        particleBatches_.push_back({true, static_cast<uint32_t>(particles_.size()),
                                    static_cast<uint32_t>(additiveParticles_.size())});
        particles_.insert(particles_.end(), additiveParticles_.begin(), additiveParticles_.end());
    }
}

// Collects only opaque shapes, and no particles, so effects do not age here. Groups are not
// prepared either: their chunks are used as the latest Prepare left them, which Build triggers
// through AddGroup.
void DrawList::BuildCasters(const RenderList& list, const Matrix4x4& viewProjection,
                            const Vector3& lightDirection) {
    Clear();
    const Frustum frustum(viewProjection);
    const Vector3 nowhere(0);  // blended renderers are left out, so no depth order is needed
    WorldMatrixCache world;
    for (const ShapeRenderer* r : list.renderers()) {
        ++considered_;
        if (!r->transparent()) AddRenderer(*r, world.Of(r->transform()), frustum, nowhere);
    }
    for (StaticGroup* group : list.groups()) {
        if (!group->castShadows) continue;
        if (useStaticGroups) {
            AddChunks(*group, frustum, FaceFilter{false, lightDirection});
            continue;
        }
        for (const ShapeRenderer* r : group->renderers()) {
            ++considered_;
            if (!r->transparent()) AddRenderer(*r, world.Of(r->transform()), frustum, nowhere);
        }
    }
    MakeMeshBatches();
}

// Writes one batch per non-empty mesh kind, all opaque batches before the blended ones. Blended
// instances are ordered far to near within their own kind; the kinds themselves follow in enum
// order.
void DrawList::MakeMeshBatches() {
    // This may reserve more than is needed, since group members drawn through chunks are counted
    // as considered but add no instance.
    instances_.reserve(considered_ - culled_);
    for (int k = 0; k < kPrimitiveMeshCount; ++k) {
        auto& group = opaque_[static_cast<size_t>(k)];
        if (group.empty()) continue;
        batches_.push_back({static_cast<PrimitiveMesh>(k), false, static_cast<uint32_t>(instances_.size()),
                            static_cast<uint32_t>(group.size())});
        instances_.insert(instances_.end(), group.begin(), group.end());
    }
    for (int k = 0; k < kPrimitiveMeshCount; ++k) {
        auto& group = blended_[static_cast<size_t>(k)];
        if (group.empty()) continue;
        std::sort(group.begin(), group.end(),
                  [](const Sorted& a, const Sorted& b) { return a.depth > b.depth; });
        batches_.push_back({static_cast<PrimitiveMesh>(k), true, static_cast<uint32_t>(instances_.size()),
                            static_cast<uint32_t>(group.size())});
        for (const Sorted& s : group)
            instances_.push_back(s.instance);
    }
}

void DrawList::AddRenderer(const ShapeRenderer& r, const Matrix4x4& m, const Frustum& frustum,
                           const Vector3& cameraPosition) {
    const MeshData& mesh = MeshData::Primitive(r.mesh);
    // The culling sphere is the mesh's own, moved to the world and grown by the largest axis scale
    // so that it still encloses an unevenly stretched shape.
    const Vector3 center(m * Vector4(mesh.boundsCenter, 1.0f));
    if (!frustum.Intersects(center, mesh.boundsRadius * LargestAxisScale(m))) {
        ++culled_;
        return;
    }
    const auto kind = static_cast<size_t>(r.mesh);
    if (r.transparent()) {
        const Vector3 d = center - cameraPosition;
        // Squared distance sorts the same way as distance and saves the root; the cached value is
        // only compared, never used as a length.
        blended_[kind].push_back({glm::dot(d, d), PackInstance(m, r.color)});
    } else {
        opaque_[kind].push_back(PackInstance(m, r.color));
    }
}

// Prepare has to come first, because AddChunks reads the chunks and the group matrix it leaves.
// Blended members are culled singly and put in the shared buckets, as they need depth sorting
// against loose shapes of the same mesh.
void DrawList::AddGroup(StaticGroup& group, const Frustum& frustum, const Vector3& cameraPosition) {
    group.Prepare();
    chunksPrepared_ += group.lastPrepare().chunksPrepared;
    AddChunks(group, frustum, FaceFilter{true, cameraPosition});
    group.ForEachBlended([&](const StaticGroup::BlendedInstance& b) {
        if (!frustum.Intersects(b.center, b.radius)) {
            ++culled_;
            return;
        }
        const Vector3 d = b.center - cameraPosition;
        blended_[static_cast<size_t>(b.mesh)].push_back({glm::dot(d, d), *b.instance});
    });
}

void DrawList::AddChunks(const StaticGroup& group, const Frustum& frustum, const FaceFilter& filter) {
    considered_ += group.renderers().size();
    // Face planes are in the group's space: so is the eye, or the light's direction, for the test of
    // which way they turn. (A face's world normal is the inverse transpose of the group's matrix
    // times its own, so its turn towards a world direction is its own turn towards the inverse
    // matrix times that direction.)
    const Matrix4x4 toGroup = glm::inverse(group.preparedWorld());
    // A fourth component of 1 lets the group's translation apply to the eye point; 0 leaves it out
    // for a direction.
    const Vector3 v(toGroup * Vector4(filter.v, filter.fromPoint ? 1.0f : 0.0f));
    for (const auto& chunk : group.chunks()) {
        // Recorded before any test, so that chunks which are empty or out of view still count as
        // live.
        liveChunkIds_.push_back(chunk->id);
        if (chunk->memberCount == 0) continue;
        // Chunk bounds are in world space, unlike the face planes below. The sphere around the box
        // reaches to its corner: a box from (0, 0, 0) to (2, 4, 4) has centre (1, 2, 2) and radius
        // 3.
        const Vector3 center = (chunk->boundsMin + chunk->boundsMax) * 0.5f;
        if (!frustum.Intersects(center, glm::length(chunk->boundsMax - center))) {
            culled_ += chunk->memberCount;
            continue;
        }
        if (chunk->empty()) continue;
        StaticDraw draw{chunk.get(), 0};
        for (int d = 0; d < kBoxFaceCount; ++d) {
            const FaceSlice& slice = chunk->faces[static_cast<size_t>(d)];
            if (slice.count == 0) continue;
            // Directions come in pairs per axis, even for plus and odd for minus: d = 3 is axis 1
            // facing -Y, and its mask bit is 8.
            const int axis = d / 2;
            bool away;
            if (filter.fromPoint) {
                // A face turns its back when the eye lies behind its plane; only when every face of
                // the slice clearly does is the slice left out (a face seen edge-on is kept).
                const float margin = 1e-4f * (std::fabs(slice.planeMin) + std::fabs(slice.planeMax) + 1.0f);
                // For a plus-facing slice with planes from 10 to 12 the margin is 0.0023, so it is
                // dropped only when the eye's coordinate is below 9.9977. The lowest plane decides
                // there, the highest one for minus-facing slices.
                away = d % 2 == 0 ? v[axis] < slice.planeMin - margin : v[axis] > slice.planeMax + margin;
            } else {
                // Light travelling along v: a face looking along +axis is lit when v goes towards -axis.
                constexpr float kEdgeOn = 1e-4f;
                away = d % 2 == 0 ? v[axis] > kEdgeOn : v[axis] < -kEdgeOn;
            }
            if (!away) draw.faceMask |= static_cast<uint8_t>(1u << d);
        }
        staticChunks_.push_back(draw);
    }
}

void DrawList::AddParticles(ParticleEffect& system, const Frustum& frustum, float seconds) {
    // Advancing comes before the visibility test, so an effect that is not drawn keeps running and
    // does not resume from an old state.
    system.Advance(seconds);
    if (!system.visible() || system.particles().empty()) return;
    const ParticleSettings& s = system.settings();
    const Matrix4x4 m = system.transform().LocalToWorld();
    // The length of the matrix's first column is the scale along X, applied to the whole particle
    // size.
    const float scale = std::sqrt(glm::dot(Vector3(m[0]), Vector3(m[0])));
    auto& out = s.additive ? additiveParticles_ : blendedParticles_;
    for (const ParticleEffect::Particle& p : system.particles()) {
        // The share of its life a particle has used drives both size and colour: at age 0.5 of 2
        // seconds t is 0.25, so sizes from 1 to 3 give 1.5 before the particle's own factor and
        // the scale.
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float size = (s.startSize + (s.endSize - s.startSize) * t) * p.sizeFactor * scale;
        const Vector3 c(m * Vector4(p.position, 1.0f));
        // Particles are culled one at a time, with the size as the sphere's radius, and do not
        // enter the considered and culled counts.
        if (size <= 0 || !frustum.Intersects(c, size)) continue;
        ParticleInstance inst{{c.x, c.y, c.z}, size, {}};
        PackColor(Lerp(s.startColor, s.endColor, t), inst.color);
        out.push_back(inst);
    }
}

}  // namespace engine::render
