/*
 * Writes the OBJ and MTL texts side by side in one pass over layers, blocks and parts. Vertices go
 * straight into obj with fully placed coordinates, as OBJ has no hierarchy, while faces wait in
 * one string per material and are appended when the layer ends, so they refer only to vertices
 * already written. Material numbers and the vertex count run on across layers, because both are
 * global to an OBJ file.
 */
#include "blockmap/export/ObjWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>

#include "blockmap/export/BlockGeometry.h"
#include "engine/render/MeshData.h"

namespace VimbleMapEditor::Export {

namespace {

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// OBJ names end at the line's end and some readers stop at white space.
std::string ObjName(const std::string& name) {
    std::string out = name.empty() ? "Layer" : name;
    // The cast matters: UTF-8 bytes from 0x80 up are negative where char is signed and would be
    // replaced too. "Top floor" becomes Top_floor.
    for (char& c : out)
        if (static_cast<unsigned char>(c) <= ' ') c = '_';
    return out;
}

}  // namespace

void ObjWriter::Encode(const BlockGeometry& geometry, const std::string& mtlName, std::string& obj,
                       std::string& mtl, Report* report) {
    Report counts;
    obj.clear();
    mtl.clear();
    auto out = std::back_inserter(obj);
    fmt::format_to(out, "# {} ({} blocks), written by vimble export\nmtllib {}\n", geometry.name,
                   geometry.BlockCount(), mtlName);
    std::map<std::array<uint8_t, 4>, int> materialOf;
    size_t written = 0;  // vertices so far; OBJ counts from 1

    for (const LayerGeometry& layer : geometry.layers) {
        fmt::format_to(out, "o {}\n", ObjName(layer.name));
        // Vertices as the blocks come, faces gathered per material: one run of faces per material
        // and layer, which readers make one mesh of.
        std::vector<std::string> faces;
        for (const PlacedBlock& block : layer.blocks) {
            const engine::Matrix4x4 placement = BlockGeometry::Placement(layer, block);
            for (const BlockPart& part : geometry.shapes[static_cast<size_t>(block.shape)].parts) {
                const std::array<uint8_t, 4> key{ToByte(part.colour.r), ToByte(part.colour.g),
                                                 ToByte(part.colour.b), ToByte(part.colour.a)};
                const auto [it, added] = materialOf.emplace(key, static_cast<int>(materialOf.size()));
                // Unlike glTF's factors, Kd keeps the display values, taken from the rounded
                // bytes: 128 is written as 0.5020.
                if (added)
                    fmt::format_to(std::back_inserter(mtl),
                                   "newmtl m{}\nKd {:.4f} {:.4f} {:.4f}\nd {:.4f}\nillum 1\n\n", it->second,
                                   key[0] / 255.0, key[1] / 255.0, key[2] / 255.0, key[3] / 255.0);
                // Faces are kept by material number, so a layer whose first material is 3 grows to
                // four slots; those still empty at the end are skipped. The resize must come
                // before faceOut is taken, as it can move the strings.
                if (faces.size() <= static_cast<size_t>(it->second))
                    faces.resize(static_cast<size_t>(it->second) + 1);
                auto faceOut = std::back_inserter(faces[static_cast<size_t>(it->second)]);

                const engine::render::MeshData& mesh = engine::render::MeshData::Primitive(part.mesh);
                // The part's own transform applies first, then the placement; the other order
                // would move the part along the wrong axes.
                const engine::Matrix4x4 m = placement * part.local;
                const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
                // Vertices are written on first use, and hidden triangles are skipped before that,
                // so a vertex with only hidden triangles never reaches the file.
                std::vector<size_t> index(mesh.positions.size(), 0);  // 0: not written yet
                auto vertex = [&](uint16_t i) {
                    if (index[i] == 0) {
                        const engine::Vector3 v = engine::Vector3(m * glm::vec4(mesh.positions[i], 1));
                        engine::Vector3 n = normalMatrix * mesh.normals[i];
                        const float length = glm::length(n);
                        n = length > 1e-12f ? n / length : engine::Vector3(0, 1, 0);
                        // Each vertex writes one v and one vn, so a single number serves for both
                        // in the f lines.
                        fmt::format_to(out, "v {:.6g} {:.6g} {:.6g}\nvn {:.4f} {:.4f} {:.4f}\n", v.x, v.y,
                                       -v.z, n.x, n.y, -n.z);
                        index[i] = ++written;
                    }
                    return index[i];
                };
                for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
                    const uint16_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
                    if (block.solid) {
                        // A box face keeps one normal; its neighbour cell lies along it.
                        const engine::Vector3 n = glm::mat3(m) * mesh.normals[a];
                        // Dividing by the length removes the scale and rounding gives whole steps:
                        // a normal of (0, 0, 2) becomes the step (0, 0, 1).
                        const Core::Vector3Int step(static_cast<int>(std::lround(n.x / glm::length(n))),
                                                    static_cast<int>(std::lround(n.y / glm::length(n))),
                                                    static_cast<int>(std::lround(n.z / glm::length(n))));
                        if (geometry.SolidAt(block.cell + step)) {
                            ++counts.hiddenTriangles;
                            continue;
                        }
                    }
                    // z turned round mirrors the mesh: reversed winding keeps faces facing out.
                    const size_t ia = vertex(a), ic = vertex(c), ib = vertex(b);
                    fmt::format_to(faceOut, "f {0}//{0} {1}//{1} {2}//{2}\n", ia, ic, ib);
                    ++counts.triangles;
                }
            }
        }
        for (size_t material = 0; material < faces.size(); ++material)
            if (!faces[material].empty()) {
                fmt::format_to(out, "usemtl m{}\n", material);
                obj += faces[material];
            }
    }
    counts.vertices = written;
    counts.materials = materialOf.size();
    if (report) *report = counts;
}

}  // namespace VimbleMapEditor::Export
