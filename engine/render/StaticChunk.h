#pragma once
// One chunk of a StaticGroup, prepared for drawing: the instance records of the opaque renderers
// that lie in one cube of the group's space, kept until something in the chunk changes. The renderer
// uploads them once per version and draws them in slices:
//   - one slice per direction of the group's space for the single faces of boxes turned by quarter
//     turns only (grid boxes among them, without the faces their neighbours cover). Such a record's
//     colour alpha names the face of the box mesh it draws (0 … 5; these boxes are opaque), and the
//     slice knows the range of its faces' planes, so that a slice whose faces all turn their backs to
//     the camera is not drawn at all;
//   - one slice per mesh kind for everything else, drawn whole.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/MeshInstance.h"
#include "engine/render/PrimitiveMesh.h"

namespace engine::render {

struct InstanceSlice {
    uint32_t first = 0;  // into StaticChunk::instances
    uint32_t count = 0;
};

// Faces looking along one axis direction of the group's space.
struct FaceSlice : InstanceSlice {
    // The smallest and largest coordinate of the faces' planes along that axis (group space).
    float planeMin = 0, planeMax = 0;
};

// The box mesh's faces in the order its vertices and indices hold them (MeshData's AddBox): face f
// owns vertices 4f … 4f + 3 and indices 6f … 6f + 5. Directions of the group's space count the same
// way: 0 +X, 1 −X, 2 +Y, 3 −Y, 4 +Z, 5 −Z.
inline constexpr int kBoxFaceCount = 6;

struct StaticChunk {
    uint64_t id = 0;       // unique in the process, so that GPU copies can be keyed on it
    uint32_t version = 0;  // grows whenever `instances` changes
    std::vector<MeshInstance> instances;
    std::array<FaceSlice, kBoxFaceCount> faces{};  // by direction in the group's space
    std::array<InstanceSlice, kPrimitiveMeshCount> meshes{};
    // World-space box around every renderer of the chunk (empty when min > max).
    Vector3 boundsMin{0, 0, 0}, boundsMax{-1, -1, -1};
    uint32_t memberCount = 0;  // opaque renderers in the chunk, drawn or not
    uint32_t facesHidden = 0;  // box faces left out because a neighbouring grid box covers them

    bool empty() const { return instances.empty(); }
};

}  // namespace engine::render
