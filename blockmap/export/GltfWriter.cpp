/*
 * Turns block geometry into one in-memory .glb string. EncodeGlb first walks the shapes, gathering
 * parts by colour with AddPart, and packs positions, normals and indices into a shared
 * BinaryBuffer while accessors, materials and meshes grow as JSON arrays. It then lists the nodes
 * and last wraps JSON and binary data in the GLB header and chunks. Everything is tied together by
 * array index, so the order of appending matters: a mesh's index must equal its shape's index.
 */
#include "blockmap/export/GltfWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "blockmap/export/BlockGeometry.h"
#include "engine/core/Json.h"
#include "engine/render/MeshData.h"

namespace VimbleMapEditor::Export {

namespace {

using engine::Json;
using engine::Vector3;

constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr uint32_t kGlbMagic = 0x46546C67, kJsonChunk = 0x4E4F534A, kBinChunk = 0x004E4942;

// Display colours are sRGB; glTF's base colour factor is linear.
float ToLinear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

class BinaryBuffer {
  public:
    std::string bytes;
    Json views = Json::array();

    int AddView(const void* data, size_t size, int target) {
        // Pads so the new view starts on a multiple of 4, as float and 32-bit index data need:
        // after three 16-bit indices (6 bytes) the next view starts at 8. byteLength leaves the
        // padding out.
        bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
        const size_t offset = bytes.size();
        bytes.append(static_cast<const char*>(data), size);
        views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}, {"target", target}});
        return static_cast<int>(views.size()) - 1;
    }
};

struct Primitive {
    std::vector<Vector3> positions, normals;
    std::vector<uint32_t> indices;
};

// A node's placement with z turned round: the conjugate S·M·S of the scene's placement, S = diag(1, 1, −1).
void Place(Json& node, const Vector3& position, const engine::Quaternion& rotation, const Vector3& scale) {
    if (!engine::math::IsZero(position)) node["translation"] = {position.x, position.y, -position.z};
    const engine::Quaternion q = glm::normalize(rotation);
    // The conjugate flips only x and y, so a quarter turn about y (0, 0.707, 0, 0.707) becomes (0,
    // -0.707, 0, 0.707). The absolute value of w is tested because q and -q are the same rotation.
    if (std::fabs(q.w) < 1 - 1e-7f) node["rotation"] = {-q.x, -q.y, q.z, q.w};
    if (!engine::math::Equal(scale, Vector3(1))) node["scale"] = {scale.x, scale.y, scale.z};
}

// Appends a part's mesh, moved into the block's space and turned round in z; the turn mirrors, so
// each triangle's winding is reversed to keep it facing out.
void AddPart(Primitive& p, const BlockPart& part) {
    const engine::render::MeshData& mesh = engine::render::MeshData::Primitive(part.mesh);
    // The inverse transpose keeps normals perpendicular to their faces when the part is scaled
    // unevenly.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.local)));
    // Taken before the loop adds vertices: a primitive can hold several parts, and each mesh
    // counts its own indices from 0.
    const auto base = static_cast<uint32_t>(p.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vector3 v = Vector3(part.local * glm::vec4(mesh.positions[i], 1));
        Vector3 n = normalMatrix * mesh.normals[i];
        const float length = glm::length(n);
        n = length > 1e-12f ? n / length : Vector3(0, 1, 0);
        p.positions.push_back({v.x, v.y, -v.z});
        p.normals.push_back({n.x, n.y, -n.z});
    }
    // With a base of 24, the triangle 0, 1, 2 is stored as 24, 26, 25. Leftover indices that make
    // no full triangle are dropped.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        p.indices.push_back(base + mesh.indices[i]);
        p.indices.push_back(base + mesh.indices[i + 2]);
        p.indices.push_back(base + mesh.indices[i + 1]);
    }
}

}  // namespace

std::string GltfWriter::EncodeGlb(const BlockGeometry& geometry, Report* report) {
    Report counts;
    BinaryBuffer buffer;
    Json accessors = Json::array(), meshes = Json::array(), materials = Json::array(), nodes = Json::array();
    std::map<std::array<uint8_t, 4>, int> materialOf;

    auto material = [&](const engine::Color& c) {
        // The key is the rounded colour, so colours less than a byte step apart can share a
        // material, which then keeps the exact values of the first one seen.
        const std::array<uint8_t, 4> key{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
        const auto [it, added] = materialOf.emplace(key, static_cast<int>(materials.size()));
        if (added) {
            Json m = {{"name", fmt::format("#{:02x}{:02x}{:02x}{:02x}", key[0], key[1], key[2], key[3])},
                      {"pbrMetallicRoughness",
                       {{"baseColorFactor",
                         {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), std::clamp(c.a, 0.0f, 1.0f)}},
                        {"metallicFactor", 0.0},
                        {"roughnessFactor", 1.0}}}};
            // Without an alphaMode glTF treats a material as opaque and ignores its alpha. The
            // rounded byte decides, so 0.999 still counts as opaque.
            if (key[3] < 255) m["alphaMode"] = "BLEND";
            materials.push_back(std::move(m));
        }
        return it->second;
    };

    // One mesh per kind of block, one primitive per colour in the order the colours first appear.
    for (const BlockShape& shape : geometry.shapes) {
        std::vector<std::pair<int, Primitive>> groups;
        for (const BlockPart& part : shape.parts) {
            const int m = material(part.colour);
            auto it = std::find_if(groups.begin(), groups.end(), [m](const auto& g) { return g.first == m; });
            if (it == groups.end()) it = groups.insert(groups.end(), {m, Primitive{}});
            AddPart(it->second, part);
        }
        Json primitives = Json::array();
        for (auto& [m, p] : groups) {
            // glTF requires min and max on position accessors; starting from reversed extremes
            // lets the first vertex set both.
            Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
            for (const Vector3& v : p.positions) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            // The accessors are appended as positions, normals, indices; the primitive below finds
            // the last two as position + 1 and position + 2, so nothing may be pushed between
            // them.
            const int position = static_cast<int>(accessors.size());
            accessors.push_back(
                {{"bufferView",
                  buffer.AddView(p.positions.data(), p.positions.size() * sizeof(Vector3), kArrayBuffer)},
                 {"componentType", kFloat},
                 {"count", p.positions.size()},
                 {"type", "VEC3"},
                 {"min", {lo.x, lo.y, lo.z}},
                 {"max", {hi.x, hi.y, hi.z}}});
            accessors.push_back(
                {{"bufferView",
                  buffer.AddView(p.normals.data(), p.normals.size() * sizeof(Vector3), kArrayBuffer)},
                 {"componentType", kFloat},
                 {"count", p.normals.size()},
                 {"type", "VEC3"}});
            int indexView;
            int indexType;
            // 65535 vertices have indices up to 65534, which keeps clear of 65535, the 16-bit
            // value glTF reserves for primitive restart. Larger primitives take 32-bit indices.
            if (p.positions.size() <= 65535) {
                std::vector<uint16_t> small(p.indices.begin(), p.indices.end());
                indexView =
                    buffer.AddView(small.data(), small.size() * sizeof(uint16_t), kElementArrayBuffer);
                indexType = kUnsignedShort;
            } else {
                indexView = buffer.AddView(p.indices.data(), p.indices.size() * sizeof(uint32_t),
                                           kElementArrayBuffer);
                indexType = kUnsignedInt;
            }
            accessors.push_back({{"bufferView", indexView},
                                 {"componentType", indexType},
                                 {"count", p.indices.size()},
                                 {"type", "SCALAR"}});
            primitives.push_back({{"attributes", {{"POSITION", position}, {"NORMAL", position + 1}}},
                                  {"indices", position + 2},
                                  {"material", m}});
            counts.vertices += p.positions.size();
            counts.triangles += p.indices.size() / 3;
        }
        meshes.push_back(
            {{"name", fmt::format("Block {}", meshes.size())}, {"primitives", std::move(primitives)}});
    }

    nodes.push_back({{"name", geometry.name.empty() ? "Map" : geometry.name}});
    Json layerNodes = Json::array();
    for (const LayerGeometry& layer : geometry.layers) {
        layerNodes.push_back(nodes.size());
        nodes.push_back({{"name", layer.name}});
        // This reference is good only until the next push_back, which may move the array, so the
        // layer is placed before its blocks are added.
        Json& layerNode = nodes.back();
        Place(layerNode, layer.position, layer.rotation, layer.scale);
        Json children = Json::array();
        // Child indices are worked out before the nodes exist: with the layer at 1 and three
        // blocks, first is 2 and the children are 2, 3 and 4.
        const size_t first = nodes.size();
        for (size_t b = 0; b < layer.blocks.size(); ++b)
            children.push_back(first + b);
        // No block node has been added yet, so the last node is still the layer. glTF does not
        // allow an empty children array, so an empty layer gets none.
        if (!children.empty()) nodes[nodes.size() - 1]["children"] = std::move(children);
        for (const PlacedBlock& block : layer.blocks) {
            Json node = {{"mesh", block.shape}};
            Place(node, block.position, block.rotation, block.scale);
            nodes.push_back(std::move(node));
        }
    }
    if (!layerNodes.empty()) nodes[0]["children"] = std::move(layerNodes);

    Json gltf = {{"asset", {{"version", "2.0"}, {"generator", "vimble export"}}},
                 {"scene", 0},
                 {"scenes", {{{"name", geometry.name.empty() ? "Map" : geometry.name}, {"nodes", {0}}}}},
                 {"nodes", std::move(nodes)}};
    if (!meshes.empty()) {
        gltf["meshes"] = std::move(meshes);
        gltf["materials"] = std::move(materials);
        gltf["accessors"] = std::move(accessors);
        gltf["bufferViews"] = std::move(buffer.views);
        // The padding must be added before byteLength is taken, so that the JSON and the BIN chunk
        // header state the same size.
        buffer.bytes.resize((buffer.bytes.size() + 3) / 4 * 4, '\0');
        gltf["buffers"] = {{{"byteLength", buffer.bytes.size()}}};
    }
    counts.meshes = gltf.contains("meshes") ? gltf["meshes"].size() : 0;
    counts.materials = materialOf.size();
    counts.nodes = gltf["nodes"].size();

    std::string json = gltf.dump();
    // GLB chunks end on a multiple of 4; spaces are used here because they leave the JSON valid.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    std::string out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const bool hasBin = !buffer.bytes.empty();
    // 12 bytes of file header and 8 per chunk header: 500 bytes of JSON and 120 of binary data
    // give 12 + 8 + 500 + 8 + 120 = 648.
    const size_t total = 12 + 8 + json.size() + (hasBin ? 8 + buffer.bytes.size() : 0);
    u32(kGlbMagic);
    u32(2);
    u32(static_cast<uint32_t>(total));
    u32(static_cast<uint32_t>(json.size()));
    u32(kJsonChunk);
    out += json;
    if (hasBin) {
        u32(static_cast<uint32_t>(buffer.bytes.size()));
        u32(kBinChunk);
        out += buffer.bytes;
    }
    if (report) *report = counts;
    return out;
}

}  // namespace VimbleMapEditor::Export
