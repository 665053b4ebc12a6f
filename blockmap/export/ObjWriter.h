#pragma once
// Wavefront OBJ with its MTL material file from what a map root draws: an object per layer, the
// blocks' meshes placed in the root's space, a material per colour. Faces between two solid blocks
// (see BlockGeometry) are left out. Axes and units as in GltfWriter: y up, z turned round.

#include <cstddef>
#include <string>

namespace VimbleMapEditor::Export {

class BlockGeometry;

class ObjWriter {
  public:
    struct Report {
        size_t vertices = 0, triangles = 0, hiddenTriangles = 0, materials = 0;
    };
    // `mtlName` is the material file's name as the OBJ file refers to it (beside it).
    static void Encode(const BlockGeometry& geometry, const std::string& mtlName, std::string& obj,
                       std::string& mtl, Report* report = nullptr);
};

}  // namespace VimbleMapEditor::Export
