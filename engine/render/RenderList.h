#pragma once
// The drawable things of one scene that are active and enabled right now. Components enter in
// OnEnabled and leave in OnDisabled, so the renderer never walks the object tree and never sees a
// switched-off object. Removal swaps the last entry into the hole, so the order is not kept.
// A shape renderer below an enabled StaticGroup is handed to that group instead of the loose list.

#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"

namespace engine::render {

class Camera;
class Light;
class ShapeRenderer;
class ParticleEffect;
class StaticGroup;

class RenderList final : public SceneSystem {
  public:
    // The list of `scene`, made on first use.
    static RenderList& Of(Scene& scene);
    // The list of `scene` if it has one.
    static RenderList* Find(const Scene& scene);

    // The shape renderers that no static group draws.
    const std::vector<ShapeRenderer*>& renderers() const { return renderers_; }
    // The enabled static groups, in the order they were enabled.
    const std::vector<StaticGroup*>& groups() const { return groups_; }
    const std::vector<ParticleEffect*>& particleSystems() const { return particles_; }
    // In the order they were enabled; the first is the main camera / the sun.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }

    void Add(ShapeRenderer& r);
    void Remove(ShapeRenderer& r);
    void Add(ParticleEffect& p);
    void Remove(ParticleEffect& p);
    void Add(Camera& c);
    void Remove(Camera& c);
    void Add(Light& l);
    void Remove(Light& l);
    void Add(StaticGroup& g);
    void Remove(StaticGroup& g);

    // The enabled group on that very object, or null.
    StaticGroup* GroupAt(const Transform& t) const;
    // The nearest enabled group at or above `t`, or null.
    StaticGroup* GroupFor(const Transform& t) const;
    // Hands a registered renderer to whoever draws it now (after it moved to another part of the tree).
    void Regroup(ShapeRenderer& r);

  private:
    // Swap-remove for the lists whose members remember their own slot.
    template <class T>
    static void AddIndexed(std::vector<T*>& list, T& item);
    template <class T>
    static void RemoveIndexed(std::vector<T*>& list, T& item);

    std::vector<ShapeRenderer*> renderers_;
    std::vector<ParticleEffect*> particles_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<StaticGroup*> groups_;
    std::unordered_map<const Transform*, StaticGroup*> groupAt_;
};

}  // namespace engine::render
