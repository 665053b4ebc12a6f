#include "blockmap/export/ObjWriter.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <iterator>
#include <set>

#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ColourMaterials.h"
#include "engine/render/MeshData.h"

namespace VimbleMapEditor::Export {

namespace {

// OBJ names end at the line's end and some readers stop at white space: every run of white space and
// colons becomes one underscore ("Tree: Crown" is "Tree_Crown").
std::string ObjName(const std::string& name, const char* ifEmpty) {
    std::string out;
    bool gap = false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) <= ' ' || c == ':') {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += '_';
        gap = false;
        out += c;
    }
    return out.empty() ? ifEmpty : out;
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
    const ColourMaterials materials(geometry);
    std::vector<std::string> mtlNames;  // per material, as the files name it
    std::set<std::string> taken;
    for (const ColourMaterials::Material& m : materials.materials()) {
        std::string name = ObjName(m.name, "Material");
        for (int n = 2; !taken.insert(name).second; ++n)
            name = fmt::format("{}_{}", ObjName(m.name, "Material"), n);
        fmt::format_to(std::back_inserter(mtl), "newmtl {}\nKd {:.4f} {:.4f} {:.4f}\nd {:.4f}\nillum 1\n\n",
                       name, m.rgba[0] / 255.0, m.rgba[1] / 255.0, m.rgba[2] / 255.0, m.rgba[3] / 255.0);
        mtlNames.push_back(std::move(name));
    }
    size_t written = 0;  // vertices so far; OBJ counts from 1

    // Vertices as the blocks come, faces gathered per material: one run of faces per material and
    // layer, which readers make one mesh of. A layer's faces follow its vertices when the next layer
    // starts, so only one layer's faces are held at a time.
    std::vector<std::string> faces;
    size_t layerDone = 0;  // layers whose object line is written
    const auto flushFaces = [&] {
        for (size_t material = 0; material < faces.size(); ++material)
            if (!faces[material].empty()) {
                fmt::format_to(out, "usemtl {}\n", mtlNames[material]);
                obj += faces[material];
            }
        faces.clear();
    };
    const auto layerUpTo = [&](size_t l) {
        for (; layerDone <= l && layerDone < geometry.layers.size(); ++layerDone) {
            flushFaces();
            fmt::format_to(out, "o {}\n", ObjName(geometry.layers[layerDone].name, "Layer"));
        }
    };

    geometry.ForEachBlock([&](size_t l, const PlacedBlock& block) {
        layerUpTo(l);
        const LayerGeometry& layer = geometry.layers[l];
        const engine::Matrix4x4 placement = BlockGeometry::Placement(layer, block);
        for (const BlockPart& part : geometry.shapes[static_cast<size_t>(block.shape)].parts) {
            const auto material = static_cast<size_t>(materials.Of(part));
            if (faces.size() <= material) faces.resize(material + 1);
            auto faceOut = std::back_inserter(faces[material]);

            const engine::render::MeshData& mesh = engine::render::MeshData::Primitive(part.mesh);
            const engine::Matrix4x4 m = placement * part.local;
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
            std::array<size_t, 256> small{};
            std::vector<size_t> large;
            size_t* index = small.data();  // 0: not written yet
            if (mesh.positions.size() > small.size()) {
                large.assign(mesh.positions.size(), 0);
                index = large.data();
            }
            auto vertex = [&](uint16_t i) {
                if (index[i] == 0) {
                    const engine::Vector3 v = engine::Vector3(m * glm::vec4(mesh.positions[i], 1));
                    engine::Vector3 n = normalMatrix * mesh.normals[i];
                    const float length = glm::length(n);
                    n = length > 1e-12f ? n / length : engine::Vector3(0, 1, 0);
                    fmt::format_to(out, "v {:.6g} {:.6g} {:.6g}\nvn {:.4f} {:.4f} {:.4f}\n", v.x, v.y, -v.z,
                                   n.x, n.y, -n.z);
                    index[i] = ++written;
                }
                return index[i];
            };
            for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
                const uint16_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
                if (block.solid) {
                    // A box face keeps one normal; its neighbour cell lies along it.
                    const engine::Vector3 n = glm::mat3(m) * mesh.normals[a];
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
    });
    layerUpTo(geometry.layers.size());
    flushFaces();
    counts.vertices = written;
    counts.materials = materials.size();
    if (report) *report = counts;
}

}  // namespace VimbleMapEditor::Export
