/*
 * Converts a block map to .vox bytes and back. Encode sorts each layer's blocks into pieces small
 * enough for one model, then writes the models, a scene graph that names them by number, and the
 * palette. Decode first collects models and graph nodes, since a node may name one that comes
 * later, then walks the graph to place voxels, and builds the map last, because the height shift
 * depends on the lowest voxel. Both swap y and z, as height is z in the file, and shift palette
 * indices by one, as colour 0 means empty.
 */
#include "blockmap/export/VoxFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/export/ExportError.h"

namespace VimbleMapEditor::Export {

using Core::Vector3Int;
using Core::VimbleMap;

namespace {

using Dict = std::vector<std::pair<std::string, std::string>>;

// --- writing ---------------------------------------------------------------------------------

class ChunkWriter {
  public:
    std::string bytes;

    void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    // Written low byte first on any machine; going through uint32_t keeps the shifts well defined
    // for negative values.
    void I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(u >> (8 * i)));
    }
    void Id(const char (&id)[5]) { bytes.append(id, 4); }
    void String(const std::string& s) {
        I32(static_cast<int32_t>(s.size()));
        bytes += s;
    }
    void WriteDict(const Dict& dict) {
        I32(static_cast<int32_t>(dict.size()));
        for (const auto& [key, value] : dict) {
            String(key);
            String(value);
        }
    }
    // Starts a chunk whose content follows; End fills in its length.
    size_t Begin(const char (&id)[5]) {
        Id(id);
        // Both length fields start here: the content length at `at`, the children's length 4 bytes
        // on. The caller must hand this value to End or EndParent.
        const size_t at = bytes.size();
        I32(0);
        I32(0);
        return at;
    }
    // The 8 skips the two length fields. For a SIZE chunk at the very start, `at` is 4 and the
    // bytes end at 24, so the content is 24 - 4 - 8 = 12. The children's length stays 0.
    void End(size_t at) { Patch(at, bytes.size() - at - 8); }
    // MAIN: no content of its own, everything after it is its children.
    void EndParent(size_t at) { Patch(at + 4, bytes.size() - at - 8); }

  private:
    void Patch(size_t at, size_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
};

struct Voxel {
    Vector3Int p;  // voxel axes
    uint8_t colour;
};

struct Piece {
    // Reversed extremes, so the first voxel sets both; the bounds mean nothing until there is one.
    Vector3Int min{INT_MAX}, max{INT_MIN};
    std::vector<Voxel> voxels;
};

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Rounds down where plain division rounds towards zero; b must be positive. With b = 10, -1 and
// -10 give -1 and -11 gives -2, so cells on either side of 0 do not fall into one double-sized
// group.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// --- reading ---------------------------------------------------------------------------------

class Reader {
  public:
    // Keeps only a view of the bytes and a reference to `where`, so both must outlive the reader.
    Reader(std::string_view bytes, const std::string& where) : bytes_(bytes), where_(where) {}

    size_t pos = 0;
    size_t end = 0;  // of the chunk being read

    [[noreturn]] void Fail(const std::string& what) const {
        throw ExportError(fmt::format("{}: {} (at byte {})", where_, what, pos));
    }
    void Need(size_t n, const char* what) const {
        // Comparing with what is left, rather than adding n to pos, cannot overflow as long as pos
        // is at most end.
        if (n > end - pos) Fail(fmt::format("the file ends inside {}", what));
    }
    int32_t I32(const char* what) {
        Need(4, what);
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos + static_cast<size_t>(i)])) << (8 * i);
        pos += 4;
        return static_cast<int32_t>(u);
    }
    uint8_t U8(const char* what) {
        Need(1, what);
        return static_cast<uint8_t>(bytes_[pos++]);
    }
    std::string_view Take(size_t n, const char* what) {
        Need(n, what);
        const std::string_view s = bytes_.substr(pos, n);
        pos += n;
        return s;
    }
    // A count of items of at least `itemBytes` each that must fit in what is left.
    size_t Count(size_t itemBytes, const char* what) {
        // Checking the count before callers allocate or loop keeps a false one from asking for
        // huge memory: with 400 bytes left and 4 bytes an item, 101 or more is refused. Dividing
        // avoids an overflow in n × itemBytes.
        const int32_t n = I32(what);
        if (n < 0 || static_cast<size_t>(n) > (end - pos) / itemBytes)
            Fail(fmt::format("{} claims {} entries, more than the chunk holds", what, n));
        return static_cast<size_t>(n);
    }
    std::string String(const char* what) {
        const size_t n = Count(1, what);
        return std::string(Take(n, what));
    }
    Dict ReadDict(const char* what) {
        Dict dict;
        const size_t n = Count(8, what);
        for (size_t i = 0; i < n; ++i) {
            std::string key = String(what);
            std::string value = String(what);
            dict.emplace_back(std::move(key), std::move(value));
        }
        return dict;
    }

  private:
    std::string_view bytes_;
    const std::string& where_;
};

// The first entry wins when a key is repeated. The pointer leads into the dictionary and lasts
// only as long as it does.
const std::string* Find(const Dict& dict, std::string_view key) {
    for (const auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}

struct Model {
    Vector3Int size;
    std::vector<std::array<uint8_t, 4>> voxels;
};

struct Node {
    enum Kind { Transform, Group, Shape } kind;
    Dict attributes;
    std::vector<int32_t> children;  // transform: one; group: any; shape: none
    Vector3Int translation{0};
    glm::imat3x3 rotation{1};
    int32_t model = -1;
};

// The rotation byte: per row, the column of its non-zero entry and its sign.
std::optional<glm::imat3x3> DecodeRotation(int value) {
    // The value gives the columns of the first two rows; the third row takes the one left over, 3
    // - c0 - c1, since 0 + 1 + 2 = 3. For 17 the columns are 1, 0, 2 and the first row is
    // negative, which maps (x, y, z) to (-y, x, z). A column of 3 or a repeated one is no
    // rotation.
    const int c0 = value & 3, c1 = (value >> 2) & 3;
    if (c0 > 2 || c1 > 2 || c0 == c1) return std::nullopt;
    const int c2 = 3 - c0 - c1;
    const int cols[3] = {c0, c1, c2};
    glm::imat3x3 m(0);
    for (int row = 0; row < 3; ++row)
        m[cols[row]][row] = (value >> (4 + row)) & 1 ? -1 : 1;  // glm: m[column][row]
    return m;
}

bool ParseInt(std::string_view text, int& out) {
    // from_chars alone would accept the leading digits of 12a; the pointer test demands that the
    // whole text is the number. Empty text, leading blanks and a plus sign fail.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

std::string VoxFile::Encode(const VimbleMap& map, const std::vector<engine::Color>& colours,
                            const engine::Color& fallback, const std::string& where, WriteReport* report) {
    WriteReport counts;
    const int paletteCount = static_cast<int>(colours.size());
    // Blocks without a template share the first colour index after the palette's entries.
    const int fallbackIndex = std::min(paletteCount, MAX_COLOURS - 1) + 1;

    // The map's sorted order is relied on: models are written in one loop and numbered in a later
    // one, and both walk the pieces the same way.
    struct LayerPieces {
        std::string name;
        bool visible;
        std::map<std::tuple<int, int, int>, Piece> pieces;
    };
    std::vector<LayerPieces> layers;
    for (int l = 0; l < map.LayerCount(); ++l) {
        const Core::VimbleLayer* layer = map[l];
        // A missing layer still gets an entry, so the file keeps the map's number and order of
        // layers.
        LayerPieces& out = layers.emplace_back();
        out.name = layer ? layer->LayerName : "Layer";
        out.visible = !layer || layer->Visible;
        if (!layer) continue;
        // Per layer: the first block in a cell wins and later ones are only counted, while blocks
        // of different layers may share a cell.
        std::unordered_set<uint64_t> taken;
        for (const auto& block : layer->Blocks) {
            if (!block) {
                ++counts.missingRecords;
                continue;
            }
            const Vector3Int cell = block->Position();
            const Vector3Int v(cell.x, cell.z, cell.y);
            // Packs the cell into 48 bits, 16 for each coordinate. The uint16_t casts stop a
            // negative coordinate from setting the bits above its own: x -1, z 2, y 3 becomes
            // 0xFFFF00020003.
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint16_t>(cell.x)) << 32) |
                                 (static_cast<uint64_t>(static_cast<uint16_t>(cell.z)) << 16) |
                                 static_cast<uint64_t>(static_cast<uint16_t>(cell.y));
            if (!taken.insert(key).second) {
                ++counts.sharedCells;
                continue;
            }
            int colour;
            const int index = block->Index();
            // An index past the palette keeps its own number and shows in the fallback colour, so
            // reading the file back gives the same index.
            if (index >= 0 && index < MAX_COLOURS) {
                colour = index + 1;
                if (index >= paletteCount) ++counts.outsidePalette;
            } else if (index >= MAX_COLOURS && index < paletteCount) {
                throw ExportError(
                    fmt::format("{}: layer {} uses palette entry {}; a .vox file holds at most {} colours "
                                "(entries 0 to {})",
                                where, l, index, MAX_COLOURS, MAX_COLOURS - 1));
            } else {
                if (paletteCount >= MAX_COLOURS)
                    throw ExportError(
                        fmt::format("{}: layer {} has a block with palette index {}, outside the palette, "
                                    "and a palette of {} "
                                    "entries leaves no colour for it (a .vox file holds at most {} colours)",
                                    where, l, index, paletteCount, MAX_COLOURS));
                colour = fallbackIndex;
                ++counts.outsidePalette;
            }
            Piece& piece = out.pieces[{FloorDiv(v.x, MAX_MODEL_SIZE), FloorDiv(v.y, MAX_MODEL_SIZE),
                                       FloorDiv(v.z, MAX_MODEL_SIZE)}];
            piece.min = glm::min(piece.min, v);
            piece.max = glm::max(piece.max, v);
            piece.voxels.push_back({v, static_cast<uint8_t>(colour)});
            ++counts.voxels;
        }
    }
    if (counts.voxels == 0)
        throw ExportError(where + ": the map has no blocks, and a .vox file needs at least one");

    ChunkWriter w;
    w.Id("VOX ");
    w.I32(VERSION);
    const size_t main = w.Begin("MAIN");

    for (const LayerPieces& layer : layers)
        for (const auto& [key, piece] : layer.pieces) {
            // Both ends count, so 3 to 7 is 5. SIZE must come before its XYZI, as the reader pairs
            // them in that order.
            const Vector3Int size = piece.max - piece.min + 1;
            size_t c = w.Begin("SIZE");
            w.I32(size.x);
            w.I32(size.y);
            w.I32(size.z);
            w.End(c);
            c = w.Begin("XYZI");
            w.I32(static_cast<int32_t>(piece.voxels.size()));
            for (const Voxel& voxel : piece.voxels) {
                // Stored relative to the piece's lowest corner, coordinates run from 0 to size - 1
                // and fit in a byte as long as MAX_MODEL_SIZE is at most 256.
                const Vector3Int local = voxel.p - piece.min;
                w.U8(static_cast<uint8_t>(local.x));
                w.U8(static_cast<uint8_t>(local.y));
                w.U8(static_cast<uint8_t>(local.z));
                w.U8(voxel.colour);
            }
            w.End(c);
            ++counts.models;
        }

    // Scene graph: 0 root transform, 1 root group, then per layer a transform and a group, then per
    // piece a transform and a shape.
    auto transform = [&](int32_t id, const Dict& attributes, int32_t child, int32_t layerId,
                         const Dict& frame) {
        const size_t c = w.Begin("nTRN");
        w.I32(id);
        w.WriteDict(attributes);
        w.I32(child);
        // The -1 fills the reserved field, and the 1 after the layer id says that a single frame
        // follows.
        w.I32(-1);
        w.I32(layerId);
        w.I32(1);
        w.WriteDict(frame);
        w.End(c);
    };
    auto group = [&](int32_t id, const std::vector<int32_t>& children) {
        const size_t c = w.Begin("nGRP");
        w.I32(id);
        w.WriteDict({});
        w.I32(static_cast<int32_t>(children.size()));
        for (int32_t child : children)
            w.I32(child);
        w.End(c);
    };

    // Ids are worked out ahead, as the root group lists the layers before they are written. A
    // layer with three pieces takes 2 + 2 × 3 = 8 ids, so the first one has 2 to 9 and the next
    // starts at 10.
    int32_t next = 2;
    std::vector<int32_t> layerNodes;
    for (const LayerPieces& layer : layers) {
        layerNodes.push_back(next);
        next += 2 + 2 * static_cast<int32_t>(layer.pieces.size());
    }
    transform(0, {{"_name", map.name}}, 1, -1, {});
    group(1, layerNodes);
    // Runs on across layers, in step with the order in which the models were written above.
    int32_t model = 0;
    for (size_t l = 0; l < layers.size(); ++l) {
        const LayerPieces& layer = layers[l];
        const int32_t id = layerNodes[l];
        Dict attributes{{"_name", layer.name}};
        if (!layer.visible) attributes.emplace_back("_hidden", "1");
        transform(id, attributes, id + 1, 0, {});
        std::vector<int32_t> pieceNodes;
        for (size_t p = 0; p < layer.pieces.size(); ++p)
            pieceNodes.push_back(id + 2 + 2 * static_cast<int32_t>(p));
        group(id + 1, pieceNodes);
        size_t p = 0;
        for (const auto& [key, piece] : layer.pieces) {
            const Vector3Int size = piece.max - piece.min + 1;
            // The translation says where the model's middle, size / 2 rounded down, ends up. For
            // min 3 and size 5 it is 5, and the reader gets the first voxel back as 5 - 2 + 0 = 3.
            const Vector3Int t = piece.min + size / 2;
            const int32_t node = pieceNodes[p++];
            transform(node, {}, node + 1, 0, {{"_t", fmt::format("{} {} {}", t.x, t.y, t.z)}});
            const size_t c = w.Begin("nSHP");
            w.I32(node + 1);
            w.WriteDict({});
            w.I32(1);
            w.I32(model++);
            w.WriteDict({});
            w.End(c);
        }
    }

    // Defines the layer 0 that the transforms above name; the map's own layers live in the graph
    // as named transforms.
    size_t c = w.Begin("LAYR");
    w.I32(0);
    w.WriteDict({});
    w.I32(-1);
    w.End(c);

    c = w.Begin("RGBA");
    // Entry i of the chunk, counted from 1, is the colour of index i. After the palette the
    // fallback fills up to MAX_COLOURS, which covers blocks outside the palette, and the rest is
    // transparent black.
    for (int i = 1; i <= 256; ++i) {
        const engine::Color colour =
            i <= paletteCount && i <= MAX_COLOURS
                ? colours[static_cast<size_t>(i - 1)]
                : (i == fallbackIndex || i <= MAX_COLOURS ? fallback : engine::Color{0, 0, 0, 0});
        w.U8(ToByte(colour.r));
        w.U8(ToByte(colour.g));
        w.U8(ToByte(colour.b));
        w.U8(ToByte(colour.a));
    }
    w.End(c);
    // Has to come after the last chunk, since it counts everything written since Begin as MAIN's
    // children.
    w.EndParent(main);
    if (report) *report = counts;
    return std::move(w.bytes);
}

std::unique_ptr<VimbleMap> VoxFile::Decode(std::string_view bytes, const std::string& where,
                                           ReadReport* report) {
    Reader r(bytes, where);
    r.end = bytes.size();
    if (r.Take(4, "the header") != "VOX ") r.Fail("not a .vox file (it does not start with \"VOX \")");
    const int32_t version = r.I32("the header");
    if (version < VERSION)
        r.Fail(fmt::format("version {} is older than {}, the oldest this reader knows", version, VERSION));
    if (r.Take(4, "the header") != "MAIN") r.Fail("the first chunk is not MAIN");
    const int32_t mainContent = r.I32("the MAIN chunk"), mainChildren = r.I32("the MAIN chunk");
    if (mainContent < 0 || mainChildren < 0 ||
        static_cast<size_t>(mainContent) + static_cast<size_t>(mainChildren) > bytes.size() - r.pos)
        r.Fail("the MAIN chunk is longer than the file");
    r.pos += static_cast<size_t>(mainContent);
    const size_t childrenEnd = r.pos + static_cast<size_t>(mainChildren);

    std::vector<Model> models;
    // Holds the size between a SIZE chunk and its XYZI; it is cleared on use so that a second XYZI
    // cannot reuse it.
    std::optional<Vector3Int> pendingSize;
    std::unordered_map<int32_t, Node> nodes;
    while (r.pos < childrenEnd) {
        // A chunk's header belongs to its parent, so the limit goes back to MAIN's end before each
        // one and is narrowed to the chunk's content below.
        r.end = childrenEnd;
        const std::string id(r.Take(4, "a chunk header"));
        const int32_t content = r.I32("a chunk header"), children = r.I32("a chunk header");
        if (content < 0 || children < 0 ||
            static_cast<size_t>(content) + static_cast<size_t>(children) > childrenEnd - r.pos)
            r.Fail(fmt::format("chunk {} is longer than its parent", id));
        const size_t chunkEnd = r.pos + static_cast<size_t>(content);
        r.end = chunkEnd;
        const std::string what = "the " + id + " chunk";
        if (id == "SIZE") {
            Vector3Int size;
            for (int axis = 0; axis < 3; ++axis)
                size[axis] = r.I32(what.c_str());
            if (glm::any(glm::lessThan(size, Vector3Int(1))) ||
                glm::any(glm::greaterThan(size, Vector3Int(MAX_MODEL_SIZE))))
                r.Fail(fmt::format("model {} has size {} × {} × {}; each side must be 1 to {}", models.size(),
                                   size.x, size.y, size.z, MAX_MODEL_SIZE));
            pendingSize = size;
        } else if (id == "XYZI") {
            if (!pendingSize) r.Fail("an XYZI chunk without a SIZE chunk before it");
            Model& model = models.emplace_back();
            model.size = *pendingSize;
            pendingSize.reset();
            const size_t n = r.Count(4, what.c_str());
            model.voxels.resize(n);
            for (auto& voxel : model.voxels) {
                for (auto& b : voxel)
                    b = r.U8(what.c_str());
                if (voxel[0] >= model.size.x || voxel[1] >= model.size.y || voxel[2] >= model.size.z)
                    r.Fail(fmt::format("model {} has a voxel at ({}, {}, {}), outside its size",
                                       models.size() - 1, voxel[0], voxel[1], voxel[2]));
            }
        } else if (id == "nTRN" || id == "nGRP" || id == "nSHP") {
            const int32_t nodeId = r.I32(what.c_str());
            Node node{id == "nTRN"   ? Node::Transform
                      : id == "nGRP" ? Node::Group
                                     : Node::Shape,
                      r.ReadDict(what.c_str())};
            if (node.kind == Node::Transform) {
                node.children.push_back(r.I32(what.c_str()));
                r.I32(what.c_str());  // reserved
                r.I32(what.c_str());  // layer
                const size_t frames = r.Count(4, what.c_str());
                for (size_t f = 0; f < frames; ++f) {
                    const Dict frame = r.ReadDict(what.c_str());
                    if (f > 0) continue;  // animation frames after the first are not read
                    if (const std::string* t = Find(frame, "_t")) {
                        int xyz[3];
                        size_t at = 0;
                        for (int& v : xyz) {
                            const size_t space = std::min(t->find(' ', at), t->size());
                            if (!ParseInt(std::string_view(*t).substr(at, space - at), v))
                                r.Fail(fmt::format("node {} has the translation \"{}\", not three integers",
                                                   nodeId, *t));
                            at = space + 1;
                        }
                        // Three numbers that run to the end leave `at` one past the size: "1 2 3"
                        // has 5 characters and ends with 6. A lower value means there is a space
                        // or more text left over.
                        if (at <= t->size())
                            r.Fail(fmt::format("node {} has the translation \"{}\", not three integers",
                                               nodeId, *t));
                        node.translation = Vector3Int(xyz[0], xyz[1], xyz[2]);
                    }
                    if (const std::string* rotation = Find(frame, "_r")) {
                        int value = 0;
                        std::optional<glm::imat3x3> m;
                        if (ParseInt(*rotation, value)) m = DecodeRotation(value);
                        if (!m)
                            r.Fail(fmt::format("node {} has the rotation \"{}\", which is not a rotation",
                                               nodeId, *rotation));
                        node.rotation = *m;
                    }
                }
            } else if (node.kind == Node::Group) {
                const size_t n = r.Count(4, what.c_str());
                for (size_t i = 0; i < n; ++i)
                    node.children.push_back(r.I32(what.c_str()));
            } else {
                // An entry is a model number and a dictionary, so at least 8 bytes. Only the first
                // model is kept.
                const size_t n = r.Count(8, what.c_str());
                for (size_t i = 0; i < n; ++i) {
                    const int32_t model = r.I32(what.c_str());
                    r.ReadDict(what.c_str());
                    if (i == 0) node.model = model;
                }
                if (node.model < 0) r.Fail(fmt::format("shape node {} names no model", nodeId));
            }
            if (!nodes.emplace(nodeId, std::move(node)).second)
                r.Fail(fmt::format("node id {} is used twice", nodeId));
        }
        // Materials, layers, cameras, notes and the palette carry nothing a map keeps.
        r.pos = chunkEnd + static_cast<size_t>(children);
    }

    auto map = std::make_unique<VimbleMap>();
    struct Placed {
        int layer;
        Vector3Int p;  // voxel axes, world
        int colour;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<std::string, bool>> layers;

    auto placeModel = [&](int32_t modelId, const Vector3Int& t, const glm::imat3x3& rotation, int layer) {
        if (modelId < 0 || static_cast<size_t>(modelId) >= models.size())
            throw ExportError(fmt::format("{}: a shape names model {}, but the file holds {}", where, modelId,
                                          models.size()));
        const Model& model = models[static_cast<size_t>(modelId)];
        // Checked before adding, so placed never grows beyond the limit and the subtraction cannot
        // wrap. Empty voxels count here too.
        if (model.voxels.size() > MAX_IMPORTED_VOXELS - placed.size())
            throw ExportError(
                fmt::format("{}: the file places more than {} voxels", where, MAX_IMPORTED_VOXELS));
        for (const auto& v : model.voxels) {
            if (v[3] == 0) continue;  // colour 0 is empty
            // The same rounded-down middle as in Encode, so that exported pieces land where they
            // came from.
            const Vector3Int local = Vector3Int(v[0], v[1], v[2]) - model.size / 2;
            placed.push_back({layer, t + rotation * local, v[3]});
        }
    };

    // Without graph nodes there are only models. Passing size / 2 as the translation cancels the
    // shift in placeModel, so each voxel keeps the coordinates it has in its model.
    if (nodes.empty()) {
        layers.emplace_back("Layer", true);
        for (size_t m = 0; m < models.size(); ++m)
            placeModel(static_cast<int32_t>(m), models[m].size / 2, glm::imat3x3(1), 0);
    } else {
        if (!nodes.count(0)) throw ExportError(where + ": the scene graph has no root node (id 0)");
        // The transforms just under the root's group are the layers; shapes above them go to a layer
        // of their own.
        int looseLayer = -1;
        // Holds the nodes from the root to the current one, not all that were seen: a node may be
        // used by several parents, but not be its own ancestor.
        std::unordered_set<int32_t> onPath;
        // Sharing can multiply the work without a loop: 20 groups that each name the next one
        // twice lead to about a million visits.
        size_t visits = 0;
        // Placement is passed by value, so what one child adds does not reach its siblings. The
        // lambda is handed itself as `self` because it cannot name itself.
        auto visit = [&](auto& self, int32_t id, Vector3Int t, glm::imat3x3 rotation, int depth,
                         int layer) -> void {
            const auto it = nodes.find(id);
            if (it == nodes.end())
                throw ExportError(
                    fmt::format("{}: the scene graph names node {}, which is not there", where, id));
            if (!onPath.insert(id).second)
                throw ExportError(fmt::format("{}: the scene graph loops back to node {}", where, id));
            if (onPath.size() > 64) throw ExportError(where + ": the scene graph nests deeper than 64 nodes");
            if (++visits > MAX_NODE_VISITS)
                throw ExportError(
                    fmt::format("{}: the scene graph reaches more than {} nodes", where, MAX_NODE_VISITS));
            const Node& node = it->second;
            if (node.kind == Node::Transform) {
                // The translation is in the parent's axes, so it must use the rotation from before
                // the next line.
                t += rotation * node.translation;
                rotation = rotation * node.rotation;
                // Depth counts transforms only; groups pass it on unchanged, so the children of
                // the root's group arrive with depth 1.
                if (layer < 0 && depth == 1) {
                    const std::string* name = Find(node.attributes, "_name");
                    const std::string* hidden = Find(node.attributes, "_hidden");
                    layers.emplace_back(name ? *name : fmt::format("Layer {}", layers.size()),
                                        !(hidden && *hidden == "1"));
                    layer = static_cast<int>(layers.size()) - 1;
                }
                for (int32_t child : node.children)
                    self(self, child, t, rotation, depth + 1, layer);
            } else if (node.kind == Node::Group) {
                for (int32_t child : node.children)
                    self(self, child, t, rotation, depth, layer);
            } else {
                if (layer < 0) {
                    if (looseLayer < 0) {
                        layers.emplace_back("Layer", true);
                        looseLayer = static_cast<int>(layers.size()) - 1;
                    }
                    layer = looseLayer;
                }
                placeModel(node.model, t, rotation, layer);
            }
            onPath.erase(id);
        };
        visit(visit, 0, Vector3Int(0), glm::imat3x3(1), 0, -1);
        if (const std::string* name = Find(nodes.at(0).attributes, "_name")) map->name = *name;
    }

    // Starts at 0, so a map is raised when something lies below ground but never lowered. With the
    // lowest voxel at -5, that voxel goes to height 0 and one at 0 goes to 5.
    int lowest = 0;
    for (const Placed& p : placed)
        lowest = std::min(lowest, p.p.z);
    // Layers go in before blocks and in list order, as Placed::layer is the index used to find
    // them.
    for (const auto& [name, visible] : layers) {
        Core::VimbleLayer& layer = map->AddLayer(name);
        layer.Visible = visible;
    }
    for (const Placed& p : placed) {
        const Vector3Int cell(p.p.x, p.p.z - lowest, p.p.y);
        if (cell.x < INT16_MIN || cell.x > INT16_MAX || cell.z < INT16_MIN || cell.z > INT16_MAX ||
            cell.y > UINT16_MAX)
            throw ExportError(
                fmt::format("{}: a voxel lands at ({}, {}, {}), outside the map's grid "
                            "(x and z -32768 to 32767, height 0 to 65535)",
                            where, cell.x, cell.y, cell.z));
        auto block = std::make_unique<Core::VimbleBlock>();
        block->SetPosition(cell);
        // Undoes the shift by one in Encode; colour 0 was dropped in placeModel, so the index is
        // never negative.
        block->SetIndex(p.colour - 1);
        (*map)[p.layer]->Blocks.push_back(std::move(block));
    }
    if (report) *report = {static_cast<int>(placed.size()), -lowest};
    return map;
}

}  // namespace VimbleMapEditor::Export
