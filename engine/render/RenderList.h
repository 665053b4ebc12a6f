#pragma once
// The drawable things of one scene that are active and enabled right now. Components enter in
// OnEnabled and leave in OnDisabled, so the renderer never walks the object tree and never sees a
// switched-off object. Removal swaps the last entry into the hole, so the order is not kept.

#include <vector>

#include "engine/core/Scene.h"

namespace engine::render {

class Camera;
class Light;
class ShapeRenderer;
class ParticleEffect;

class RenderList final : public SceneSystem {
  public:
    // The list of `scene`, made on first use.
    static RenderList& Of(Scene& scene);
    // The list of `scene` if it has one.
    static RenderList* Find(const Scene& scene);

    const std::vector<ShapeRenderer*>& renderers() const { return renderers_; }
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
};

}  // namespace engine::render
