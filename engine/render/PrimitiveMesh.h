#pragma once
// The procedural meshes a ShapeRenderer can draw. Sizes, in the object's own units:
//   Box       1 × 1 × 1, centred
//   Sphere    diameter 1, centred
//   Cylinder  diameter 1, height 1 along Y, centred
//   Capsule   diameter 1, height 2 along Y (two half spheres on a cylinder), centred
//   Cone      base diameter 1 at y = -0.5, tip at y = +0.5
//   Plane     1 × 1 in the XZ plane, facing +Y
//   Quad      1 × 1 in the XY plane, facing -Z (towards a camera that looks along +Z)

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace engine::render {

enum class PrimitiveMesh : uint8_t { Box, Sphere, Cylinder, Capsule, Cone, Plane, Quad };
inline constexpr int kPrimitiveMeshCount = 7;

}  // namespace engine::render

ENGINE_ENUM_NAMES(engine::render::PrimitiveMesh, {{engine::render::PrimitiveMesh::Box, "Box"},
                                                  {engine::render::PrimitiveMesh::Sphere, "Sphere"},
                                                  {engine::render::PrimitiveMesh::Cylinder, "Cylinder"},
                                                  {engine::render::PrimitiveMesh::Capsule, "Capsule"},
                                                  {engine::render::PrimitiveMesh::Cone, "Cone"},
                                                  {engine::render::PrimitiveMesh::Plane, "Plane"},
                                                  {engine::render::PrimitiveMesh::Quad, "Quad"}});
