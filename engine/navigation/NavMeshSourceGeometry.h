#pragma once
// The geometry a nav mesh is baked from: the scene's static colliders turned into triangles.
//
// Each collider becomes one closed convex solid (a box, a sphere, a capsule), every triangle wound so
// that its normal points out of the solid. The baker walks on the upward faces and also fills each
// solid's inside, so the floor under a box is never mistaken for a room inside it.

#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/ShapeGeometry.h"

namespace engine {

class Scene;
class Collider;

class NavMeshSourceGeometry {
  public:
    // A solid's triangles: [firstTriangle, firstTriangle + triangleCount).
    struct Solid {
        int firstTriangle = 0;
        int triangleCount = 0;
    };

    // Every collider the nav mesh treats as a wall or a floor: enabled on an active object, solid (not
    // a trigger, not query-only), static (no rigid body) and neither on nor under an object that
    // carries a PathAgent (an agent's own colliders are no obstacle to it).
    static bool IsStaticObstacle(const Collider& collider);
    static NavMeshSourceGeometry FromScene(const Scene& scene);

    void AddShape(const ShapeGeometry& shape);

    const std::vector<float>& vertices() const { return vertices_; }  // x, y, z per vertex
    const std::vector<int>& triangles() const { return triangles_; }  // three vertex indices each
    const std::vector<Solid>& solids() const { return solids_; }
    int vertexCount() const { return static_cast<int>(vertices_.size() / 3); }
    int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }
    bool empty() const { return triangles_.empty(); }
    // Bounds of every vertex; both zero when empty.
    void Bounds(Vector3& min, Vector3& max) const;

  private:
    // Adds a triangle wound so that its normal points along `away` (out of its solid).
    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& away);
    void AddBox(const ShapeGeometry& shape);
    // A surface of revolution about the pose's local axis: rings of (radius, height) from one pole
    // to the other.
    void AddLathe(const Pose& pose, int axis, const std::vector<Vector2>& profile);

    std::vector<float> vertices_;
    std::vector<int> triangles_;
    std::vector<Solid> solids_;
};

}  // namespace engine
