/*
 * Encodes block geometry as one glTF 2.0 file in memory, in one of three layouts. Encode picks
 * PerBlock, Merged or Instanced; each collects vertex data in a BinaryBuffer and its description
 * in JSON arrays, then hands both to FileOut, which writes all the JSON but the nodes. The nodes
 * follow as text, root first, in exactly the order for which their indices were worked out
 * beforehand, and Finish closes the file. Meshes and placements both have z negated on the way, so
 * a change to one side of that turn must be made to the other.
 */
#include "blockmap/export/GltfWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>

#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ColourMaterials.h"
#include "engine/core/Json.h"
#include "engine/render/MeshData.h"

namespace VimbleMapEditor::Export {

namespace {

using engine::Json;
using engine::Vector3;

// The buffer targets and component types are the numbers glTF takes over from OpenGL. kNoTarget is
// no glTF value: it tells ReserveView to leave the field out.
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963, kNoTarget = 0;
constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
// Put writes these low byte first, so they stand in the file as the characters "glTF", "JSON" and
// "BIN" with a zero byte.
constexpr uint32_t kGlbMagic = 0x46546C67, kJsonChunk = 0x4E4F534A, kBinChunk = 0x004E4942;
constexpr const char* kInstancing = "EXT_mesh_gpu_instancing";

// Display colours are sRGB; glTF's base colour factor is linear.
float ToLinear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    // The curve is straight near black and a power above: 0.5 comes out at about 0.214. Alpha does
    // not go through here, as it is linear already.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The file's single buffer and the views into it. Both only grow, so view numbers and byte offsets
// stay right once given out, while a pointer into `bytes` may dangle as soon as another view is
// added.
class BinaryBuffer {
  public:
    std::string bytes;
    Json views = Json::array();

    int AddView(const void* data, size_t size, int target) {
        size_t offset;
        const int view = ReserveView(size, target, offset);
        // The data pointer is taken after ReserveView, whose resize may have moved the storage.
        std::memcpy(bytes.data() + offset, data, size);
        return view;
    }
    // A view of `size` zero bytes at `offset`, to be filled later.
    int ReserveView(size_t size, int target, size_t& offset) {
        // Starts each view on a multiple of 4, as float and 32-bit index data need: after a view
        // of 6 bytes at offset 0, the next one starts at 8.
        bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
        offset = bytes.size();
        bytes.resize(offset + size, '\0');
        Json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
        if (target != kNoTarget) view["target"] = target;
        views.push_back(std::move(view));
        return static_cast<int>(views.size()) - 1;
    }
};

// The triangles of one material in one mesh. Positions and normals grow together, so a single
// index serves both, and the indices come three to a triangle.
struct Primitive {
    std::vector<Vector3> positions, normals;
    std::vector<uint32_t> indices;
    bool empty() const { return indices.empty(); }
};

// Appends a part's mesh placed by `m` (mesh space to the primitive's space) and turned round in z;
// the turn mirrors, so each triangle's winding is reversed to keep it facing out. `keep(normal)` says
// whether a triangle whose face looks along `normal` (before the turn) stays; only the vertices of
// the triangles kept are written, unless `everyVertex` asks for all, in the mesh's order. Returns the
// triangles left out.
template <class Keep>
size_t AppendPart(Primitive& p, engine::render::PrimitiveMesh kind, const engine::Matrix4x4& m,
                  bool everyVertex, Keep&& keep) {
    const engine::render::MeshData& mesh = engine::render::MeshData::Primitive(kind);
    // The inverse transpose keeps normals square to their faces when the placement scales
    // unevenly; multiplying by the matrix itself would tilt them.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    // Maps the mesh's vertices to those written, for this call only, so two parts of one colour
    // share a primitive but no vertices. Meshes of up to 256 vertices make do with the stack
    // array.
    std::array<uint32_t, 256> small{};
    std::vector<uint32_t> large;
    uint32_t* index = small.data();  // 0: not written yet, else its index + 1
    if (mesh.positions.size() > small.size()) {
        large.assign(mesh.positions.size(), 0);
        index = large.data();
    }
    const auto vertex = [&](uint16_t i) {
        // A vertex is written at its first use and looked up afterwards. Keeping index + 1 leaves
        // 0 free to mean "not written": the very first vertex is stored as 1 and returned as 0.
        if (index[i] == 0) {
            const Vector3 v = Vector3(m * glm::vec4(mesh.positions[i], 1));
            Vector3 n = normalMatrix * mesh.normals[i];
            const float length = glm::length(n);
            // A normal of almost no length has no direction to keep, so straight up takes its
            // place instead of a division by about zero.
            n = length > 1e-12f ? n / length : Vector3(0, 1, 0);
            p.positions.push_back({v.x, v.y, -v.z});
            p.normals.push_back({n.x, n.y, -n.z});
            index[i] = static_cast<uint32_t>(p.positions.size());
        }
        return index[i] - 1;
    };
    // Writes the vertices before any triangle asks for them, so the calls below only look them up
    // and the mesh's order is kept.
    if (everyVertex)
        for (size_t i = 0; i < mesh.positions.size(); ++i)
            vertex(static_cast<uint16_t>(i));
    size_t left = 0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint16_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        // The first corner's normal stands for the whole triangle. It is passed on at whatever
        // length the matrix gives it, so a `keep` that needs a unit vector has to normalise it.
        if (!keep(glm::mat3(m) * mesh.normals[a])) {
            ++left;
            continue;
        }
        const uint32_t ia = vertex(a), ic = vertex(c), ib = vertex(b);
        p.indices.insert(p.indices.end(), {ia, ic, ib});
    }
    return left;
}

// The accessors of a primitive (positions with their box, normals, indices) and its entry.
Json AddPrimitive(BinaryBuffer& buffer, Json& accessors, const Primitive& p, int material,
                  GltfWriter::Report& counts) {
    // The box starts inside out so that the first vertex sets both corners. glTF requires min and
    // max for positions, which is why the normals go without.
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const Vector3& v : p.positions) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // The three accessors are appended in a row: positions at this number, normals at the next,
    // indices at the one after. The entry returned at the end counts on that order.
    const int position = static_cast<int>(accessors.size());
    accessors.push_back({{"bufferView", buffer.AddView(p.positions.data(),
                                                       p.positions.size() * sizeof(Vector3), kArrayBuffer)},
                         {"componentType", kFloat},
                         {"count", p.positions.size()},
                         {"type", "VEC3"},
                         {"min", {lo.x, lo.y, lo.z}},
                         {"max", {hi.x, hi.y, hi.z}}});
    accessors.push_back(
        {{"bufferView", buffer.AddView(p.normals.data(), p.normals.size() * sizeof(Vector3), kArrayBuffer)},
         {"componentType", kFloat},
         {"count", p.normals.size()},
         {"type", "VEC3"}});
    int indexView;
    int indexType;
    // With 65535 vertices the highest index is 65534. One more vertex would need index 65535,
    // which glTF forbids in 16-bit indices because it is the primitive restart value.
    if (p.positions.size() <= 65535) {
        const std::vector<uint16_t> small(p.indices.begin(), p.indices.end());
        indexView = buffer.AddView(small.data(), small.size() * sizeof(uint16_t), kElementArrayBuffer);
        indexType = kUnsignedShort;
    } else {
        indexView =
            buffer.AddView(p.indices.data(), p.indices.size() * sizeof(uint32_t), kElementArrayBuffer);
        indexType = kUnsignedInt;
    }
    accessors.push_back({{"bufferView", indexView},
                         {"componentType", indexType},
                         {"count", p.indices.size()},
                         {"type", "SCALAR"}});
    // Counts what is stored, not what is drawn: a mesh placed by a thousand nodes adds its
    // vertices once.
    counts.vertices += p.positions.size();
    counts.triangles += p.indices.size() / 3;
    return {{"attributes", {{"POSITION", position}, {"NORMAL", position + 1}}},
            {"indices", position + 2},
            {"material", material}};
}

// Names as given, each once ("Grass", "Grass 2").
class UniqueNames {
  public:
    // The numbered names are checked as well: if "Grass 2" and "Grass" are both taken, another
    // "Grass" becomes "Grass 3".
    std::string operator()(const std::string& name) {
        std::string unique = name;
        for (int n = 2; !taken_.insert(unique).second; ++n)
            unique = fmt::format("{} {}", name, n);
        return unique;
    }

  private:
    std::set<std::string> taken_;
};

// A mesh per kind of block, a primitive per colour in the order the colours first appear.
Json ShapeMeshes(const BlockGeometry& geometry, BinaryBuffer& buffer, Json& accessors,
                 const ColourMaterials& materials, GltfWriter::Report& counts) {
    Json meshes = Json::array();
    UniqueNames names;
    for (const BlockShape& shape : geometry.shapes) {
        std::vector<std::pair<int, Primitive>> groups;
        for (const BlockPart& part : shape.parts) {
            const int m = materials.Of(part);
            // A search through a list, rather than a map keyed by material, keeps the groups in
            // the order they were first met.
            auto it = std::find_if(groups.begin(), groups.end(), [m](const auto& g) { return g.first == m; });
            if (it == groups.end()) it = groups.insert(groups.end(), {m, Primitive{}});
            AppendPart(it->second, part.mesh, part.local, true, [](const Vector3&) { return true; });
        }
        Json primitives = Json::array();
        for (const auto& [m, p] : groups)
            primitives.push_back(AddPrimitive(buffer, accessors, p, m, counts));
        // One mesh is pushed for each shape, so a shape's index is also its mesh's index. PerBlock
        // and Instanced write block shapes as mesh numbers on the strength of this.
        meshes.push_back({{"name", names(shape.name)}, {"primitives", std::move(primitives)}});
    }
    return meshes;
}

// --- node text ---------------------------------------------------------------------------------------
// Nodes are written as text: a map of a million blocks has a million of them.

void Number(std::string& s, float v) {
    // Without a precision, fmt writes the shortest text that reads back as the same float, so 0.1f
    // is written as 0.1.
    fmt::format_to(std::back_inserter(s), "{}", v);
}

// Going through Json escapes quotes, backslashes and line breaks in names, which would otherwise
// break the text of the node.
void Quoted(std::string& s, const std::string& text) {
    s += Json(text).dump();
}

// A node's placement with z turned round: the conjugate S·M·S of the scene's placement, S = diag(1, 1, −1).
void Placement(std::string& s, const Vector3& position, const engine::Quaternion& rotation,
               const Vector3& scale) {
    // Parts equal to glTF's defaults are left out to keep the text short. Each part written starts
    // with a comma, so the node must already hold a property, such as its name or mesh.
    if (!engine::math::IsZero(position)) {
        s += ",\"translation\":[";
        Number(s, position.x);
        s += ',';
        Number(s, position.y);
        s += ',';
        Number(s, -position.z);
        s += ']';
    }
    // A quaternion and its negative are the same rotation, so the size of w is what tells: near 1
    // means hardly any turn.
    const engine::Quaternion q = glm::normalize(rotation);
    if (std::fabs(q.w) < 1 - 1e-7f) {
        s += ",\"rotation\":[";
        // Mirroring z reverses turns about x and y and keeps those about z. A quarter turn about
        // y, (0, 0.707, 0, 0.707) in glTF's x, y, z, w order, is written as (0, -0.707, 0, 0.707).
        Number(s, -q.x);
        s += ',';
        Number(s, -q.y);
        s += ',';
        Number(s, q.z);
        s += ',';
        Number(s, q.w);
        s += ']';
    }
    if (!engine::math::Equal(scale, Vector3(1))) {
        s += ",\"scale\":[";
        // Scale needs no sign change: z is mirrored both before and after it, and the two cancel.
        Number(s, scale.x);
        s += ',';
        Number(s, scale.y);
        s += ',';
        Number(s, scale.z);
        s += ']';
    }
}

void Children(std::string& s, size_t first, size_t count) {
    // glTF does not allow an empty children array, so the property goes altogether. Otherwise the
    // children must be consecutive nodes: first 5 and count 3 give 5, 6, 7.
    if (count == 0) return;
    s += ",\"children\":[";
    for (size_t i = 0; i < count; ++i) {
        if (i) s += ',';
        fmt::format_to(std::back_inserter(s), "{}", first + i);
    }
    s += ']';
}

// Leaves the object open, so that the caller can add children or a mesh before the closing brace.
void LayerNode(std::string& s, const LayerGeometry& layer) {
    s += "{\"name\":";
    Quoted(s, layer.name);
    Placement(s, layer.position, layer.rotation, layer.scale);
}

// Uses the same limit as Placement, so that the layouts agree on which blocks count as turned.
bool Turned(const engine::Quaternion& rotation) {
    return std::fabs(glm::normalize(rotation).w) < 1 - 1e-7f;
}

// --- the file ------------------------------------------------------------------------------------

class Base64 {
  public:
    static std::string Encode(const std::string& bytes) {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        // Rounds up to whole groups of four digits: 4 bytes need (4 + 2) / 3 * 4 = 8.
        out.reserve((bytes.size() + 2) / 3 * 4);
        size_t i = 0;
        for (; i + 2 < bytes.size(); i += 3) {
            // Three bytes form a 24-bit number, cut into four 6-bit digits: "Man" becomes "TWFu".
            // The uint8_t casts keep bytes above 127 from being sign-extended into the higher bits
            // and indexing past the digits.
            const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                               static_cast<uint8_t>(bytes[i + 2]);
            out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
        }
        // One byte left over gives two digits and two pads, two bytes give three digits and one
        // pad, and with none left neither branch runs.
        if (i + 1 == bytes.size()) {
            const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
            out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
        } else if (i + 2 == bytes.size()) {
            const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
            out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
        }
        return out;
    }
};

// The file's bytes, written front to back: the JSON (everything but the nodes, then the nodes as
// they come), then for a .glb the binary chunk.
class FileOut {
  public:
    // `unused` marks materials no primitive draws with (left out; the primitives' indices already
    // count without them).
    FileOut(GltfWriter::Container container, Json gltf, BinaryBuffer& buffer,
            const ColourMaterials& materials, Json meshes, Json accessors, bool instancing,
            const std::vector<bool>& unused = {})
        : binary_(container == GltfWriter::Container::Binary), buffer_(buffer) {
        // That is 12 bytes for the header and 8 for the chunk's length and type. Finish subtracts
        // the same 20 to get the length of the JSON.
        if (binary_) out_.assign(20, '\0');  // the header and the JSON chunk's, filled in at the end
        if (instancing) gltf["extensionsUsed"] = Json::array({kInstancing});
        // Without meshes all these properties stay out, since glTF does not allow empty arrays.
        if (!meshes.empty()) {
            gltf["meshes"] = std::move(meshes);
            Json list = Json::array();
            for (size_t i = 0; i < materials.size(); ++i) {
                if (i < unused.size() && unused[i]) continue;
                const ColourMaterials::Material& m = materials.materials()[i];
                const engine::Color& c = m.colour;
                Json material = {
                    {"name", m.name},
                    {"pbrMetallicRoughness",
                     {{"baseColorFactor",
                       {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), std::clamp(c.a, 0.0f, 1.0f)}},
                      {"metallicFactor", 0.0},
                      {"roughnessFactor", 1.0}}}};
                // Goes by the stored byte rather than the float: an alpha of 0.999 rounds to 255
                // and the material stays opaque.
                if (m.rgba[3] < 255) material["alphaMode"] = "BLEND";
                list.push_back(std::move(material));
            }
            gltf["materials"] = std::move(list);
            gltf["accessors"] = std::move(accessors);
            gltf["bufferViews"] = std::move(buffer.views);
            // The padding must come before byteLength is taken, and it also gives the binary chunk
            // the multiple of 4 that a .glb requires.
            buffer.bytes.resize((buffer.bytes.size() + 3) / 4 * 4, '\0');
            Json entry = {{"byteLength", buffer.bytes.size()}};
            if (!binary_)
                entry["uri"] = "data:application/octet-stream;base64," + Base64::Encode(buffer.bytes);
            gltf["buffers"] = Json::array({std::move(entry)});
        }
        std::string head = gltf.dump();
        head.pop_back();  // the closing brace: the nodes follow
        out_ += head;
        // The leading comma relies on the object having at least one property, which Head
        // provides.
        out_ += ",\"nodes\":[";
    }

    // Starts the next node's text.
    std::string& Node() {
        // The caller writes straight into the output, so each node must be complete before the
        // next call. The order of the calls sets the node numbers.
        if (nodeCount_++) out_ += ',';
        return out_;
    }
    size_t nodeCount() const { return nodeCount_; }

    // To be called once, after the last node, as it moves the output out of the object.
    std::string Finish() {
        out_ += "]}";
        if (!binary_) return std::move(out_);
        // A JSON chunk is padded with spaces, which a parser skips, where the binary data is
        // padded with zeros.
        out_.resize((out_.size() + 3) / 4 * 4, ' ');
        // Taken before the binary chunk is appended, so it covers the JSON and its padding alone.
        const size_t jsonLength = out_.size() - 20;
        const bool hasBin = !buffer_.bytes.empty();
        if (hasBin) {
            Put(out_.size(), static_cast<uint32_t>(buffer_.bytes.size()));
            Put(out_.size(), kBinChunk);
            out_ += buffer_.bytes;
        }
        Put(0, kGlbMagic);
        Put(4, 2);
        // The total covers the header and both chunks, so it is known only now that everything
        // else is in place.
        Put(8, static_cast<uint32_t>(out_.size()));
        Put(12, static_cast<uint32_t>(jsonLength));
        Put(16, kJsonChunk);
        return std::move(out_);
    }

  private:
    // Writes v little-endian at `at` (appending when `at` is the end).
    void Put(size_t at, uint32_t v) {
        if (at == out_.size()) out_.append(4, '\0');
        for (int i = 0; i < 4; ++i)
            out_[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    bool binary_;
    // Read again by Finish, so the buffer must outlive this object and keep its size after
    // construction, when its length went into the JSON.
    BinaryBuffer& buffer_;
    std::string out_;
    size_t nodeCount_ = 0;
};

Json Head(const BlockGeometry& geometry) {
    const std::string name = geometry.name.empty() ? "Map" : geometry.name;
    // The scene's only node is number 0, so RootNode must be the first to write one.
    return {{"asset", {{"version", "2.0"}, {"generator", "vimble export"}}},
            {"scene", 0},
            {"scenes", {{{"name", name}, {"nodes", {0}}}}}};
}

// The numbers in `layerNodes` belong to nodes not written yet; the caller has to write the layers
// so that they land on them.
void RootNode(FileOut& file, const BlockGeometry& geometry, const std::vector<size_t>& layerNodes) {
    std::string& s = file.Node();
    s += "{\"name\":";
    Quoted(s, geometry.name.empty() ? "Map" : geometry.name);
    if (!layerNodes.empty()) {
        s += ",\"children\":[";
        for (size_t i = 0; i < layerNodes.size(); ++i)
            fmt::format_to(std::back_inserter(s), "{}{}", i ? "," : "", layerNodes[i]);
        s += ']';
    }
    s += '}';
}

// A node per block under its layer's node: [root, layer 0, its blocks..., layer 1, its blocks...].
std::string PerBlock(const BlockGeometry& geometry, GltfWriter::Container container,
                     GltfWriter::Report& counts) {
    BinaryBuffer buffer;
    Json accessors = Json::array();
    const ColourMaterials materials(geometry);
    Json meshes = ShapeMeshes(geometry, buffer, accessors, materials, counts);
    counts.meshes = meshes.size();
    counts.materials = materials.size();
    FileOut file(container, Head(geometry), buffer, materials, std::move(meshes), std::move(accessors),
                 false);

    std::vector<size_t> layerNodes;
    // The root is node 0, so layers start at 1. With 2 blocks in the first layer and 3 in the
    // second, the layers are nodes 1 and 4, and the first layer's blocks are 2 and 3.
    size_t next = 1;
    for (const LayerGeometry& layer : geometry.layers) {
        layerNodes.push_back(next);
        next += 1 + layer.blocks;
    }
    RootNode(file, geometry, layerNodes);
    size_t layerDone = 0;  // layers whose node is written
    // Writes the nodes of all layers up to and including `l`, so that a layer without blocks still
    // gets its node in its turn. This needs the blocks to come layer by layer.
    const auto layerUpTo = [&](size_t l) {
        for (; layerDone <= l && layerDone < geometry.layers.size(); ++layerDone) {
            const LayerGeometry& layer = geometry.layers[layerDone];
            std::string& s = file.Node();
            LayerNode(s, layer);
            Children(s, layerNodes[layerDone] + 1, layer.blocks);
            s += '}';
        }
    };
    geometry.ForEachBlock([&](size_t l, const PlacedBlock& block) {
        layerUpTo(l);
        std::string& s = file.Node();
        fmt::format_to(std::back_inserter(s), "{{\"mesh\":{}", block.shape);
        Placement(s, block.position, block.rotation, block.scale);
        s += '}';
    });
    // Layers after the last block have had nothing to trigger them; the check against the layer
    // count ends the loop.
    layerUpTo(geometry.layers.size());
    counts.nodes = file.nodeCount();
    return file.Finish();
}

// A mesh per layer, every block in place, faces between solid blocks left out.
std::string Merged(const BlockGeometry& geometry, GltfWriter::Container container,
                   GltfWriter::Report& counts) {
    BinaryBuffer buffer;
    Json accessors = Json::array(), meshes = Json::array();
    const ColourMaterials materials(geometry);
    // A layer that ends up with no faces keeps -1, and its node is later written without a mesh.
    std::vector<int> meshOfLayer(geometry.layers.size(), -1);
    std::vector<Primitive> byMaterial;
    size_t current = 0;
    // A layer's primitives go into the buffer as soon as the next layer starts.
    const auto flush = [&] {
        Json primitives = Json::array();
        // Skips materials of which this layer shows nothing, either unused here or with all their
        // triangles hidden.
        for (size_t m = 0; m < byMaterial.size(); ++m)
            if (!byMaterial[m].empty())
                primitives.push_back(
                    AddPrimitive(buffer, accessors, byMaterial[m], static_cast<int>(m), counts));
        if (!primitives.empty()) {
            meshOfLayer[current] = static_cast<int>(meshes.size());
            meshes.push_back(
                {{"name", geometry.layers[current].name}, {"primitives", std::move(primitives)}});
        }
        byMaterial.clear();
    };
    geometry.ForEachBlock([&](size_t l, const PlacedBlock& block) {
        // Blocks must arrive grouped by layer: if one came back later, its second flush would
        // replace the mesh number of the first and lose those blocks from the scene.
        if (l != current) {
            flush();
            current = l;
        }
        const engine::Matrix4x4 placement = engine::math::TRS(block.position, block.rotation, block.scale);
        for (const BlockPart& part : geometry.shapes[static_cast<size_t>(block.shape)].parts) {
            const auto m = static_cast<size_t>(materials.Of(part));
            if (byMaterial.size() <= m) byMaterial.resize(m + 1);
            // The part goes straight to its place in the layer, and vertices used only by hidden
            // triangles are not stored.
            counts.hiddenTriangles += AppendPart(
                byMaterial[m], part.mesh, placement * part.local, false, [&](const Vector3& normal) {
                    if (!block.solid) return true;
                    // A box face keeps one normal; its neighbour cell lies along it.
                    const float length = glm::length(normal);
                    // Rounding the unit normal gives the step to the next cell: a normal of (0, 0,
                    // -2) gives (0, 0, -1), and the triangle goes if that cell is solid.
                    const Core::Vector3Int step(static_cast<int>(std::lround(normal.x / length)),
                                                static_cast<int>(std::lround(normal.y / length)),
                                                static_cast<int>(std::lround(normal.z / length)));
                    return !geometry.SolidAt(block.cell + step);
                });
        }
    });
    // No later block sets off the flush of the last layer, so it happens here.
    if (!geometry.layers.empty()) flush();
    // A colour may be drawn only on faces that are all hidden (dirt deep in a hill): its material goes.
    std::vector<bool> unused(materials.size(), true);
    for (const auto& mesh : meshes)
        for (const auto& p : mesh["primitives"])
            unused[p["material"].get<size_t>()] = false;
    // Closes the gaps: of three materials with the middle one unused, 0 and 2 become 0 and 1.
    // FileOut skips the same entries in the same order, so its list matches these numbers.
    std::vector<int> renumbered(materials.size(), -1);
    int next = 0;
    for (size_t m = 0; m < materials.size(); ++m)
        if (!unused[m]) renumbered[m] = next++;
    for (auto& mesh : meshes)
        for (auto& p : mesh["primitives"])
            p["material"] = renumbered[p["material"].get<size_t>()];
    counts.meshes = meshes.size();
    counts.materials = static_cast<size_t>(next);
    FileOut file(container, Head(geometry), buffer, materials, std::move(meshes), std::move(accessors), false,
                 unused);
    std::vector<size_t> layerNodes;
    // No block nodes stand between the layers here, so layer l is simply node 1 + l.
    for (size_t l = 0; l < geometry.layers.size(); ++l)
        layerNodes.push_back(1 + l);
    RootNode(file, geometry, layerNodes);
    for (size_t l = 0; l < geometry.layers.size(); ++l) {
        std::string& s = file.Node();
        LayerNode(s, geometry.layers[l]);
        if (meshOfLayer[l] >= 0) fmt::format_to(std::back_inserter(s), ",\"mesh\":{}", meshOfLayer[l]);
        s += '}';
    }
    counts.nodes = file.nodeCount();
    return file.Finish();
}

// The kinds' meshes, placed by one node per kind of block and layer at all its blocks.
std::string Instanced(const BlockGeometry& geometry, GltfWriter::Container container,
                      GltfWriter::Report& counts) {
    BinaryBuffer buffer;
    Json accessors = Json::array();
    const ColourMaterials materials(geometry);
    Json meshes = ShapeMeshes(geometry, buffer, accessors, materials, counts);
    counts.meshes = meshes.size();
    counts.materials = materials.size();

    // One kind of block within one layer. The first pass over the blocks sets `count` and the
    // flags, which size the arrays; the second uses `filled` as the next free slot in them.
    struct Group {
        size_t layer;
        int shape;
        size_t count = 0, filled = 0;
        bool turned = false, scaled = false;
        size_t translations = 0, rotations = 0, scales = 0;  // byte offsets in the buffer
        Json attributes = Json::object();
    };
    std::vector<Group> groups;
    std::vector<std::vector<int>> groupOf(geometry.layers.size(),
                                          std::vector<int>(geometry.shapes.size(), -1));
    geometry.ForEachBlock([&](size_t l, const PlacedBlock& block) {
        int& g = groupOf[l][static_cast<size_t>(block.shape)];
        if (g < 0) {
            g = static_cast<int>(groups.size());
            groups.push_back({l, block.shape});
        }
        Group& group = groups[static_cast<size_t>(g)];
        ++group.count;
        // A single turned block gives the whole group a rotation array, because all attributes of
        // an instanced node must have the same count.
        group.turned = group.turned || Turned(block.rotation);
        group.scaled = group.scaled || !engine::math::Equal(block.scale, Vector3(1));
    });
    // A tool places an instance by translation, rotation and scale, each an accessor of its own.
    const auto attribute = [&](Group& group, const char* name, const char* type, size_t components,
                               size_t& offset) {
        // Only the offset is kept, since reserving further views may move the bytes. Ten rotations
        // take 10 * 4 * 4 = 160 bytes.
        const int view = buffer.ReserveView(group.count * components * sizeof(float), kNoTarget, offset);
        group.attributes[name] = accessors.size();
        accessors.push_back(
            {{"bufferView", view}, {"componentType", kFloat}, {"count", group.count}, {"type", type}});
    };
    for (Group& group : groups) {
        attribute(group, "TRANSLATION", "VEC3", 3, group.translations);
        if (group.turned) attribute(group, "ROTATION", "VEC4", 4, group.rotations);
        if (group.scaled) attribute(group, "SCALE", "VEC3", 3, group.scales);
    }
    // This pass must meet the same blocks as the first, or the slots would not match the space
    // reserved. A block takes the same slot in each of its group's arrays.
    geometry.ForEachBlock([&](size_t l, const PlacedBlock& block) {
        Group& group = groups[static_cast<size_t>(groupOf[l][static_cast<size_t>(block.shape)])];
        const size_t i = group.filled++;
        const auto put = [&](size_t offset, std::initializer_list<float> values) {
            // The number of values is the stride: the fourth block's rotation, i = 3, starts 3 * 4
            // * 4 = 48 bytes into its array.
            std::memcpy(buffer.bytes.data() + offset + i * values.size() * sizeof(float), values.begin(),
                        values.size() * sizeof(float));
        };
        // The same turn of z as in Placement, here and for the rotation below.
        put(group.translations, {block.position.x, block.position.y, -block.position.z});
        if (group.turned) {
            const engine::Quaternion q = glm::normalize(block.rotation);
            put(group.rotations, {-q.x, -q.y, q.z, q.w});
        }
        if (group.scaled) put(group.scales, {block.scale.x, block.scale.y, block.scale.z});
        ++counts.instances;
    });

    // The arrays must be filled by now, because for a text file the constructor already encodes
    // the buffer. The extension is declared only if some node will use it.
    FileOut file(container, Head(geometry), buffer, materials, std::move(meshes), std::move(accessors),
                 !groups.empty());
    // [root, layer 0, its kinds..., layer 1, its kinds...]
    std::vector<std::vector<const Group*>> groupsOfLayer(geometry.layers.size());
    // `groups` no longer grows, so pointers to its elements stay valid.
    for (const Group& group : groups)
        groupsOfLayer[group.layer].push_back(&group);
    std::vector<size_t> layerNodes;
    size_t next = 1;
    for (size_t l = 0; l < geometry.layers.size(); ++l) {
        layerNodes.push_back(next);
        next += 1 + groupsOfLayer[l].size();
    }
    RootNode(file, geometry, layerNodes);
    // Shared by all layers, so a kind found in two of them gives nodes "Grass" and "Grass 2".
    UniqueNames names;
    for (size_t l = 0; l < geometry.layers.size(); ++l) {
        std::string& s = file.Node();
        LayerNode(s, geometry.layers[l]);
        Children(s, layerNodes[l] + 1, groupsOfLayer[l].size());
        s += '}';
        for (const Group* group : groupsOfLayer[l]) {
            std::string& n = file.Node();
            n += "{\"name\":";
            Quoted(n, names(geometry.shapes[static_cast<size_t>(group->shape)].name));
            fmt::format_to(std::back_inserter(n), ",\"mesh\":{}", group->shape);
            n += ",\"extensions\":";
            Json extension = Json::object();
            extension[kInstancing]["attributes"] = group->attributes;
            n += extension.dump();
            n += '}';
        }
    }
    counts.nodes = file.nodeCount();
    return file.Finish();
}

}  // namespace

std::string GltfWriter::Encode(const BlockGeometry& geometry, const Options& options, Report* report) {
    Report counts;
    std::string out;
    switch (options.layout) {
        case Layout::Merged:
            out = Merged(geometry, options.container, counts);
            break;
        case Layout::Instanced:
            out = Instanced(geometry, options.container, counts);
            break;
        default:
            out = PerBlock(geometry, options.container, counts);
            break;
    }
    // The report is replaced, not added to, so counts from an earlier call do not carry over.
    if (report) *report = counts;
    return out;
}

}  // namespace VimbleMapEditor::Export
