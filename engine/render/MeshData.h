#pragma once
// Vertex and index data of a mesh on the CPU, with the bounding sphere the renderer culls with.
// Triangles wind so that (b - a) × (c - a) points out of the surface.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/PrimitiveMesh.h"

namespace engine::render {

class MeshData {
  public:
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<uint16_t> indices;
    Vector3 boundsCenter{0, 0, 0};
    float boundsRadius = 0;

    // The shared, immutable data of a procedural mesh.
    static const MeshData& Primitive(PrimitiveMesh kind);
    static MeshData Build(PrimitiveMesh kind);
    // The same shape with fewer segments and rings (boxes, planes and quads are the same), for
    // the shadow map. It lies within the full mesh's bounding sphere.
    static const MeshData& CoarsePrimitive(PrimitiveMesh kind);

    size_t vertexCount() const { return positions.size(); }

    // Adds a vertex and returns its index.
    uint16_t AddVertex(const Vector3& position, const Vector3& normal);
    // Adds a triangle, turning it round when it faces against the vertices' normals.
    void AddTriangle(uint16_t a, uint16_t b, uint16_t c);
    void AddQuad(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    void ComputeBounds();
};

}  // namespace engine::render
