#pragma once
// glTF 2.0 from what a map root draws, under one root node named after the map, a node per layer
// below it, in one of three layouts:
//
//   - PerBlock: a mesh per kind of block (a primitive per colour), named after its template, and a
//     node per block placing it. What other tools can edit block by block, and the slowest to open.
//   - Merged: a mesh per layer (a primitive per material) holding every block of the layer in place,
//     the faces between two solid blocks left out, as the OBJ file does. Opens fastest; the blocks
//     are one surface.
//   - Instanced: the meshes of PerBlock, and one node per kind of block and layer placing its mesh
//     at every such block with EXT_mesh_gpu_instancing (TRANSLATION, and ROTATION and SCALE where a
//     block needs them). The extension is used, not required: a tool without it shows each kind of
//     block once, at the node.
//
// A material per colour, named after the first part drawn in it (ColourMaterials): linear base colour,
// no metal, full roughness, blended below alpha 1. Units are the scene's (cells × cell size, so metres
// when the cell is a metre), y up; the scene's left-handed axes become glTF's right-handed ones by
// turning z round, which keeps a map's shape unmirrored.
//
// The blocks are read from the geometry as they come (BlockGeometry::ForEachBlock, twice for
// Instanced) and written as text straight into the file's bytes: no record is kept per block beyond
// what the file itself holds.

#include <cstddef>
#include <string>

namespace VimbleMapEditor::Export {

class BlockGeometry;

class GltfWriter {
  public:
    enum class Layout { PerBlock, Merged, Instanced };
    // Binary: a .glb file. Text: a .gltf file, its buffer inside it as a base64 data URI.
    enum class Container { Binary, Text };
    struct Options {
        Layout layout = Layout::PerBlock;
        Container container = Container::Binary;
    };
    struct Report {
        size_t meshes = 0, materials = 0, nodes = 0, vertices = 0, triangles = 0;
        size_t hiddenTriangles = 0;  // Merged: triangles between solid blocks left out
        size_t instances = 0;        // Instanced: blocks placed by the extension
    };
    static std::string Encode(const BlockGeometry& geometry, const Options& options,
                              Report* report = nullptr);
    static std::string EncodeGlb(const BlockGeometry& geometry, Report* report = nullptr) {
        return Encode(geometry, {}, report);
    }
};

}  // namespace VimbleMapEditor::Export
