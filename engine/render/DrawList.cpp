#include "engine/render/DrawList.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshData.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShapeRenderer.h"

namespace engine::render {
namespace {

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void PackColor(const Color& c, uint8_t out[4]) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

// Siblings usually follow each other in the list (a map's blocks, a crowd), so the world matrix of
// the last parent is kept instead of walking the parent chain for every object.
class WorldMatrices {
  public:
    Matrix4x4 Of(const Transform& t) {
        const Matrix4x4 local = math::TRS(t.localPosition(), t.localRotation(), t.localScale());
        const Transform* parent = t.parent();
        if (!parent) return local;
        if (parent != parent_) {
            parent_ = parent;
            parentWorld_ = parent->LocalToWorld();
        }
        return parentWorld_ * local;
    }

  private:
    const Transform* parent_ = nullptr;
    Matrix4x4 parentWorld_{1.0f};
};

float LargestAxisScale(const Matrix4x4& m) {
    const float sx = glm::dot(Vector3(m[0]), Vector3(m[0]));
    const float sy = glm::dot(Vector3(m[1]), Vector3(m[1]));
    const float sz = glm::dot(Vector3(m[2]), Vector3(m[2]));
    return std::sqrt(std::max({sx, sy, sz}));
}

MeshInstance Pack(const Matrix4x4& m, const Color& color) {
    MeshInstance inst;
    for (int c = 0; c < 4; ++c) {
        inst.row0[c] = m[c][0];
        inst.row1[c] = m[c][1];
        inst.row2[c] = m[c][2];
    }
    PackColor(color, inst.color);
    return inst;
}

Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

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
    considered_ = culled_ = 0;
}

void DrawList::Build(const RenderList& list, const Camera& camera, float particleSeconds) {
    Build(list, camera.viewProjectionMatrix(), camera.transform().position(), particleSeconds);
}

void DrawList::Build(const RenderList& list, const Matrix4x4& viewProjection, const Vector3& cameraPosition,
                     float particleSeconds) {
    Clear();
    const Frustum frustum(viewProjection);
    WorldMatrices world;
    const auto& renderers = list.renderers();
    considered_ = renderers.size();
    for (const ShapeRenderer* r : renderers) {
        const Matrix4x4 m = world.Of(r->transform());
        const MeshData& mesh = MeshData::Primitive(r->mesh);
        const Vector3 center(m * Vector4(mesh.boundsCenter, 1.0f));
        if (!frustum.Intersects(center, mesh.boundsRadius * LargestAxisScale(m))) {
            ++culled_;
            continue;
        }
        const auto kind = static_cast<size_t>(r->mesh);
        if (r->transparent()) {
            const Vector3 d = center - cameraPosition;
            blended_[kind].push_back({glm::dot(d, d), Pack(m, r->color)});
        } else {
            opaque_[kind].push_back(Pack(m, r->color));
        }
    }

    instances_.reserve(renderers.size() - culled_);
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

    for (ParticleEffect* p : list.particleSystems())
        AddParticles(*p, frustum, particleSeconds);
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

void DrawList::AddParticles(ParticleEffect& system, const Frustum& frustum, float seconds) {
    system.Advance(seconds);
    if (!system.visible() || system.particles().empty()) return;
    const ParticleSettings& s = system.settings();
    const Matrix4x4 m = system.transform().LocalToWorld();
    const float scale = std::sqrt(glm::dot(Vector3(m[0]), Vector3(m[0])));
    auto& out = s.additive ? additiveParticles_ : blendedParticles_;
    for (const ParticleEffect::Particle& p : system.particles()) {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float size = (s.startSize + (s.endSize - s.startSize) * t) * p.sizeFactor * scale;
        const Vector3 c(m * Vector4(p.position, 1.0f));
        if (size <= 0 || !frustum.Intersects(c, size)) continue;
        ParticleInstance inst{{c.x, c.y, c.z}, size, {}};
        PackColor(Lerp(s.startColor, s.endColor, t), inst.color);
        out.push_back(inst);
    }
}

}  // namespace engine::render
