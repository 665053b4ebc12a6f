#pragma once
// glTF 2.0 binary (.glb) from what a map root draws: one mesh per kind of block (a primitive per
// colour), one material per colour, and a node per block placing its mesh, under a node per layer
// under one root node named after the map. Units are the scene's (cells × cell size, so metres when
// the cell is a metre), y up; the scene's left-handed axes become glTF's right-handed ones by turning
// z round, which keeps a map's shape unmirrored.

#include <cstddef>
#include <string>

namespace VimbleMapEditor::Export {

class BlockGeometry;

class GltfWriter {
  public:
    struct Report {
        size_t meshes = 0, materials = 0, nodes = 0, vertices = 0, triangles = 0;
    };
    static std::string EncodeGlb(const BlockGeometry& geometry, Report* report = nullptr);
};

}  // namespace VimbleMapEditor::Export
