/*
 * Turns a map into the bytes of a .vox file and such bytes back into a map. Writing first cuts
 * each layer's blocks into pieces and checks the reader's limits, then emits a model per piece,
 * the scene graph that places them, and the palette. Reading gathers models and nodes from the
 * chunks, walks the graph to place voxels in 64-bit positions, and makes a block of each. The two
 * sides must agree on three conventions: height is y in the map and z in the file, colour n stands
 * for palette index n - 1, and a model is placed by its size / 2.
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
#include "engine/core/ByteReader.h"
#include "engine/core/ByteWriter.h"
#include "engine/core/ContentError.h"

namespace VimbleMapEditor::Export {

using Core::Vector3Int;
using Core::VimbleMap;

namespace {

using Dict = std::vector<std::pair<std::string, std::string>>;

// --- writing ---------------------------------------------------------------------------------

// Chunks: a four-letter id, the content's length, the children's length, the content, the children.
class ChunkWriter {
  public:
    std::string bytes;

    void U8(uint8_t v) { w_.U8(v); }
    void I32(int32_t v) { w_.Le(v); }
    // The array type admits a four-letter literal and its terminator, which is not written.
    void Id(const char (&id)[5]) { w_.Bytes(std::string_view(id, 4)); }
    void String(const std::string& s) {
        I32(static_cast<int32_t>(s.size()));
        w_.Bytes(s);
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
        // The offset returned is that of the content length, just after the id; the children's
        // length sits 4 bytes further on. Both stay 0 until End or EndParent patches one of them.
        Id(id);
        const size_t at = w_.size();
        I32(0);
        I32(0);
        return at;
    }
    // The 8 taken off are the two length fields themselves: a SIZE chunk with three integers ends
    // 20 bytes after `at`, giving 12. Call it before the next chunk begins, or that chunk is
    // counted as content of this one.
    void End(size_t at) { w_.PatchLe(at, static_cast<uint32_t>(w_.size() - at - 8)); }
    // MAIN: no content of its own, everything after it is its children.
    void EndParent(size_t at) { w_.PatchLe(at + 4, static_cast<uint32_t>(w_.size() - at - 8)); }

  private:
    // Writes into `bytes`, which is declared above it and so is constructed first.
    engine::ByteWriter w_{bytes};
};

// The position is still the map's, not the piece's; WriteModels makes it local. The colour counts
// from 1, since 0 means an empty voxel in the file.
struct Voxel {
    Vector3Int p;  // voxel axes
    uint8_t colour;
};

// The bounds start inside out, so the first voxel sets both. They end up tight around the voxels,
// so a piece with one voxel is a model of 1 × 1 × 1 wherever it lies.
struct Piece {
    Vector3Int min{INT_MAX}, max{INT_MIN};
    std::vector<Voxel> voxels;
};

// Clamping comes first so that colours outside 0 to 1 cannot wrap round in the byte. Halves round
// up: 0.5 gives 127.5, so 128.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Division rounding down, for b above 0. With b = 256, -1 and -256 give -1, and -257 gives -2.
// Plain division rounds towards zero and would put -255 to 255 in one piece, nearly twice the
// allowed side.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// --- reading ---------------------------------------------------------------------------------

// Positions while the scene graph is walked: translations of many nested transforms add up past
// what 32 bits hold.
using Vector3Long = glm::vec<3, int64_t>;

// The matrix product written out by columns, so that it is computed in 64 bits although the matrix
// holds 32-bit integers.
Vector3Long Turn(const glm::imat3x3& m, const Vector3Long& v) {
    return Vector3Long(m[0]) * v.x + Vector3Long(m[1]) * v.y + Vector3Long(m[2]) * v.z;
}

// Reads one chunk's content (or the file's header, or a run of chunk headers) out of the file; a
// failure names the file and the byte it got to.
class VoxReader : public engine::ByteReader {
  public:
    // `base` is where `bytes` starts in the whole file, so that a reader of one chunk still
    // reports file positions. `where` is kept by reference and must outlive the reader.
    VoxReader(std::string_view bytes, size_t base, const std::string& where)
        : ByteReader(bytes), base_(base), where_(where) {}

    size_t at() const { return base_ + pos(); }
    const std::string& where() const { return where_; }

    int32_t I32(std::string_view what) { return Le<int32_t>(what); }
    // A count of items of at least `itemBytes` each that must fit in what is left.
    size_t Count(size_t itemBytes, std::string_view what) {
        // Dividing what is left, rather than multiplying the count, cannot overflow: with 10 bytes
        // left and items of 4, at most 2 pass. The check comes before callers allocate or loop, so
        // a false count cannot ask for more than the file's own size justifies.
        const int32_t n = I32(what);
        if (n < 0 || static_cast<size_t>(n) > left() / itemBytes)
            Fail(fmt::format("{} claims {} entries, more than the chunk holds", what, n));
        return static_cast<size_t>(n);
    }
    std::string String(std::string_view what) { return std::string(Take(Count(1, what), what)); }
    Dict ReadDict(std::string_view what) {
        Dict dict;
        // The smallest pair is two empty strings, each just a 4-byte length, hence 8. Repeated
        // keys are kept, and Find returns the first.
        const size_t n = Count(8, what);
        for (size_t i = 0; i < n; ++i) {
            std::string key = String(what);
            std::string value = String(what);
            dict.emplace_back(std::move(key), std::move(value));
        }
        return dict;
    }
    // A reader of the next `n` bytes, which this one steps over.
    VoxReader Part(size_t n, std::string_view what) {
        // Taken before Take moves this reader on; afterwards it would be the end of the part, not
        // its start.
        const size_t from = at();
        return VoxReader(Take(n, what), from, where_);
    }

  protected:
    std::string Describe(const std::string& what) const override {
        return fmt::format("{}: {} (at byte {})", where_, what, at());
    }
    std::string ShortMessage(uint64_t, std::string_view what) const override {
        return fmt::format("the file ends inside {}", what);
    }

  private:
    size_t base_;
    const std::string& where_;
};

// Null when the key is absent. The pointer leads into the dictionary and lasts as long as that is
// left unchanged.
const std::string* Find(const Dict& dict, std::string_view key) {
    for (const auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}

// Each voxel is four bytes as the file has them: x, y, z and colour. Shapes refer to models by
// their place in the file, counted from 0.
struct Model {
    Vector3Int size;
    std::vector<std::array<uint8_t, 4>> voxels;
};

// The defaults stand for what a node leaves out: no shift, no turn, no model (-1). ReadNode
// refuses a shape that still has -1.
struct Node {
    enum Kind { Transform, Group, Shape } kind;
    Dict attributes;
    std::vector<int32_t> children;  // transform: one; group: any; shape: none
    Vector3Long translation{0};
    glm::imat3x3 rotation{1};
    int32_t model = -1;
};

// What the chunks of a file give, before the scene graph is walked.
struct Chunks {
    std::vector<Model> models;
    std::optional<Vector3Int> pendingSize;  // a SIZE chunk waiting for its XYZI chunk
    std::unordered_map<int32_t, Node> nodes;
};

// The rotation byte: per row, the column of its non-zero entry and its sign.
std::optional<glm::imat3x3> DecodeRotation(int value) {
    // Two bits each give the columns of rows 0 and 1; row 2 takes the column left over, and bits 4
    // to 6 are the signs. 4 has columns 0, 1, 2 and no sign: the identity. 17 has columns 1, 0, 2
    // and row 0 negative, so (x, y, z) becomes (-y, x, z). Column 3 does not exist, and two rows
    // sharing a column would flatten the model.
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
    // The whole text must be the number: an empty text, a leading space or plus sign, trailing
    // characters and a value beyond int all fail.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// "_t": three integers with one space between each.
std::optional<Vector3Long> ParseTranslation(std::string_view text) {
    Vector3Long t(0);
    for (int axis = 0; axis < 3; ++axis) {
        // The last axis takes all that remains, so a fourth number makes it fail. Two spaces in a
        // row leave an empty number and fail too.
        const size_t space = axis < 2 ? text.find(' ') : text.size();
        int v = 0;
        if (space == std::string_view::npos || !ParseInt(text.substr(0, space), v)) return std::nullopt;
        t[axis] = v;
        // After the last axis there is no space to step over, and removing more than the text
        // holds is undefined; hence the min.
        text.remove_prefix(std::min(space + 1, text.size()));
    }
    return t;
}

void ReadSize(VoxReader& r, Chunks& chunks) {
    Vector3Int size;
    for (int axis = 0; axis < 3; ++axis)
        size[axis] = r.I32("the SIZE chunk");
    // The model number in the message is the one this size would get, as the model itself is added
    // by its XYZI chunk.
    if (glm::any(glm::lessThan(size, Vector3Int(1))) ||
        glm::any(glm::greaterThan(size, Vector3Int(VoxFile::MAX_MODEL_SIZE))))
        r.Fail(fmt::format("model {} has size {} × {} × {}; each side must be 1 to {}", chunks.models.size(),
                           size.x, size.y, size.z, VoxFile::MAX_MODEL_SIZE));
    // A second SIZE chunk before any XYZI chunk replaces the first.
    chunks.pendingSize = size;
}

void ReadVoxels(VoxReader& r, Chunks& chunks) {
    if (!chunks.pendingSize) r.Fail("an XYZI chunk without a SIZE chunk before it");
    Model& model = chunks.models.emplace_back();
    model.size = *chunks.pendingSize;
    // Used up, so that the next XYZI chunk needs a SIZE chunk of its own.
    chunks.pendingSize.reset();
    const size_t n = r.Count(4, "the XYZI chunk");
    model.voxels.resize(n);
    for (auto& voxel : model.voxels) {
        for (auto& b : voxel)
            b = r.U8("the XYZI chunk");
        // The coordinates are unsigned bytes, so there is only an upper bound to check.
        if (voxel[0] >= model.size.x || voxel[1] >= model.size.y || voxel[2] >= model.size.z)
            r.Fail(fmt::format("model {} has a voxel at ({}, {}, {}), outside its size",
                               chunks.models.size() - 1, voxel[0], voxel[1], voxel[2]));
    }
}

// A transform's first frame: its translation "_t" and rotation "_r" (later animation frames are not
// read).
void ReadFrame(VoxReader& r, int32_t nodeId, const Dict& frame, Node& node) {
    // A missing key leaves the node's default in place, while one that is there but malformed is
    // refused.
    if (const std::string* t = Find(frame, "_t")) {
        const auto translation = ParseTranslation(*t);
        if (!translation)
            r.Fail(fmt::format("node {} has the translation \"{}\", not three integers", nodeId, *t));
        node.translation = *translation;
    }
    if (const std::string* rotation = Find(frame, "_r")) {
        int value = 0;
        std::optional<glm::imat3x3> m;
        if (ParseInt(*rotation, value)) m = DecodeRotation(value);
        if (!m)
            r.Fail(
                fmt::format("node {} has the rotation \"{}\", which is not a rotation", nodeId, *rotation));
        node.rotation = *m;
    }
}

void ReadNode(VoxReader& r, const std::string& id, Chunks& chunks) {
    const std::string what = "the " + id + " chunk";
    const int32_t nodeId = r.I32(what);
    // The elements of a braced list are evaluated in order, and the attributes follow the id in
    // the chunk, so this read must stay after the one above.
    Node node{id == "nTRN" ? Node::Transform : id == "nGRP" ? Node::Group : Node::Shape, r.ReadDict(what)};
    if (node.kind == Node::Transform) {
        node.children.push_back(r.I32(what));
        // Both values go unused but have to be read to reach the frame count.
        r.I32(what);  // reserved
        r.I32(what);  // layer
        // A frame is at least the 4-byte entry count of its dictionary.
        const size_t frames = r.Count(4, what);
        for (size_t f = 0; f < frames; ++f) {
            const Dict frame = r.ReadDict(what);
            if (f == 0) ReadFrame(r, nodeId, frame, node);
        }
    } else if (node.kind == Node::Group) {
        const size_t n = r.Count(4, what);
        for (size_t i = 0; i < n; ++i)
            node.children.push_back(r.I32(what));
    } else {
        // A model entry is at least 8 bytes: the model's number and an empty dictionary. The first
        // entry is the one kept.
        const size_t n = r.Count(8, what);
        for (size_t i = 0; i < n; ++i) {
            const int32_t model = r.I32(what);
            r.ReadDict(what);
            if (i == 0) node.model = model;
        }
        if (node.model < 0) r.Fail(fmt::format("shape node {} names no model", nodeId));
    }
    // Ids are how nodes refer to each other, so a repeated one would make the graph ambiguous.
    if (!chunks.nodes.emplace(nodeId, std::move(node)).second)
        r.Fail(fmt::format("node id {} is used twice", nodeId));
}

// The children of MAIN, one chunk after another; each chunk's own children are stepped over.
Chunks ReadChunks(VoxReader& children) {
    // Chunks are only collected here, with no reference followed, so a node may name a child or
    // model that comes later in the file.
    Chunks chunks;
    while (!children.atEnd()) {
        const std::string id(children.Take(4, "a chunk header"));
        const int32_t content = children.I32("a chunk header"),
                      grandchildren = children.I32("a chunk header");
        // The signs are checked before the casts, as a negative length would become a huge one.
        if (content < 0 || grandchildren < 0 ||
            static_cast<size_t>(content) + static_cast<size_t>(grandchildren) > children.left())
            children.Fail(fmt::format("chunk {} is longer than its parent", id));
        // Reading through a part confines each chunk to its own content: one that lies about its
        // counts fails instead of reading into its neighbour. Content left unread is stepped over
        // too.
        VoxReader chunk = children.Part(static_cast<size_t>(content), "a chunk");
        if (id == "SIZE")
            ReadSize(chunk, chunks);
        else if (id == "XYZI")
            ReadVoxels(chunk, chunks);
        else if (id == "nTRN" || id == "nGRP" || id == "nSHP")
            ReadNode(chunk, id, chunks);
        // Materials, layers, cameras, notes and the palette carry nothing a map keeps.
        children.Skip(static_cast<size_t>(grandchildren), "a chunk's children");
    }
    return chunks;
}

// The voxels the scene graph places, in world voxel axes, by layer.
class Placement {
  public:
    struct Placed {
        int layer;
        Vector3Long p;
        int colour;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<std::string, bool>> layers;  // name, visible

    // Both arguments are held by reference and must outlive the placement.
    Placement(const Chunks& chunks, const std::string& where) : chunks_(chunks), where_(where) {}

    void PlaceModel(int32_t modelId, const Vector3Long& t, const glm::imat3x3& rotation, int layer) {
        if (modelId < 0 || static_cast<size_t>(modelId) >= chunks_.models.size())
            throw engine::ContentError(fmt::format("{}: a shape names model {}, but the file holds {}",
                                                   where_, modelId, chunks_.models.size()));
        const Model& model = chunks_.models[static_cast<size_t>(modelId)];
        // Every call makes this check before adding, so `placed` stays within the limit and the
        // subtraction cannot wrap. The limit is on voxels placed, not stored, because many shapes
        // can name the same model. Empty voxels count towards it here.
        if (model.voxels.size() > VoxFile::MAX_IMPORTED_VOXELS - placed.size())
            throw engine::ContentError(
                fmt::format("{}: the file places more than {} voxels", where_, VoxFile::MAX_IMPORTED_VOXELS));
        for (const auto& v : model.voxels) {
            if (v[3] == 0) continue;  // colour 0 is empty
            // A model turns about its size / 2, rounded down: with a side of 5 the pivot is 2, and
            // voxels 0 to 4 become -2 to 2. WriteSceneGraph adds the same half to its
            // translations, so the two must change together.
            const Vector3Long local = Vector3Long(v[0], v[1], v[2]) - Vector3Long(model.size / 2);
            placed.push_back({layer, t + Turn(rotation, local), v[3]});
        }
    }

    // Models without a scene graph sit in one layer, each with its minimum corner at the origin.
    void Loose() {
        layers.emplace_back("Layer", true);
        // A shift of size / 2 cancels the pivot PlaceModel takes off: for a side of 5, voxel 0
        // lands at 2 + (0 - 2) = 0.
        for (size_t m = 0; m < chunks_.models.size(); ++m)
            PlaceModel(static_cast<int32_t>(m), Vector3Long(chunks_.models[m].size / 2), glm::imat3x3(1), 0);
    }

    // The transforms just under the root's group are the layers; shapes above them go to a layer of
    // their own.
    void Graph() {
        if (!chunks_.nodes.count(0))
            throw engine::ContentError(where_ + ": the scene graph has no root node (id 0)");
        // Layer -1 means that no layer has been entered yet.
        Visit(0, Vector3Long(0), glm::imat3x3(1), 0, -1);
    }

  private:
    // `t` and `rotation` are copies, so what a transform adds to them reaches the nodes below it
    // but not its siblings.
    void Visit(int32_t id, Vector3Long t, glm::imat3x3 rotation, int depth, int layer) {
        const auto it = chunks_.nodes.find(id);
        if (it == chunks_.nodes.end())
            throw engine::ContentError(
                fmt::format("{}: the scene graph names node {}, which is not there", where_, id));
        // Holds just the nodes between the root and here. A node may be reached by several
        // parents, but meeting it again below itself would never end.
        if (!onPath_.insert(id).second)
            throw engine::ContentError(fmt::format("{}: the scene graph loops back to node {}", where_, id));
        if (onPath_.size() > 64)
            throw engine::ContentError(where_ + ": the scene graph nests deeper than 64 nodes");
        // Shared nodes multiply without any loop: in a chain of 20 groups, each naming the next
        // twice, the last is reached 2^19 = 524288 times. The depth limit does not stop that; this
        // count does.
        if (++visits_ > VoxFile::MAX_NODE_VISITS)
            throw engine::ContentError(fmt::format("{}: the scene graph reaches more than {} nodes", where_,
                                                   VoxFile::MAX_NODE_VISITS));
        const Node& node = it->second;
        if (node.kind == Node::Transform) {
            // The translation is given in the parent's axes, so it must be added before the node's
            // own rotation joins in. Under a parent turned by rotation 17, a shift of (1, 0, 0)
            // moves by (0, 1, 0).
            t += Turn(rotation, node.translation);
            rotation = rotation * node.rotation;
            // Depth counts transforms, as groups pass it on unchanged: the root transform is 0 and
            // those below its group are 1. Deeper transforms keep the layer they are handed.
            if (layer < 0 && depth == 1) {
                const std::string* name = Find(node.attributes, "_name");
                const std::string* hidden = Find(node.attributes, "_hidden");
                layers.emplace_back(name ? *name : fmt::format("Layer {}", layers.size()),
                                    !(hidden && *hidden == "1"));
                layer = static_cast<int>(layers.size()) - 1;
            }
            for (int32_t child : node.children)
                Visit(child, t, rotation, depth + 1, layer);
        } else if (node.kind == Node::Group) {
            for (int32_t child : node.children)
                Visit(child, t, rotation, depth, layer);
        } else {
            // The shared layer is made when the first such shape turns up, so files without one
            // get no extra layer.
            if (layer < 0) {
                if (looseLayer_ < 0) {
                    layers.emplace_back("Layer", true);
                    looseLayer_ = static_cast<int>(layers.size()) - 1;
                }
                layer = looseLayer_;
            }
            PlaceModel(node.model, t, rotation, layer);
        }
        // Taken off the path once its subtree is done, so that another parent may still reach it.
        onPath_.erase(id);
    }

    const Chunks& chunks_;
    const std::string& where_;
    int looseLayer_ = -1;
    std::unordered_set<int32_t> onPath_;
    size_t visits_ = 0;
};

// The map of the placed voxels, raised so that none lies below height 0.
std::unique_ptr<VimbleMap> BuildMap(const Placement& placement, const std::string& where, int64_t& raisedBy) {
    auto map = std::make_unique<VimbleMap>();
    // Starting from 0 means a map is raised but never lowered: with a lowest voxel at -3, heights
    // -3 and 2 become 0 and 5, while a map starting at 5 stays there.
    int64_t lowest = 0;
    for (const auto& p : placement.placed)
        lowest = std::min(lowest, p.p.z);
    for (const auto& [name, visible] : placement.layers) {
        Core::VimbleLayer& layer = map->AddLayer(name);
        layer.Visible = visible;
    }
    for (const auto& p : placement.placed) {
        // The file's z is the map's height y. The range is checked on the 64-bit cell, before the
        // conversion below could cut it down to a valid-looking position.
        const Vector3Long cell(p.p.x, p.p.z - lowest, p.p.y);
        if (cell.x < INT16_MIN || cell.x > INT16_MAX || cell.z < INT16_MIN || cell.z > INT16_MAX ||
            cell.y > UINT16_MAX)
            throw engine::ContentError(
                fmt::format("{}: a voxel lands at ({}, {}, {}), outside the map's grid "
                            "(x and z -32768 to 32767, height 0 to 65535)",
                            where, cell.x, cell.y, cell.z));
        auto block = std::make_unique<Core::VimbleBlock>();
        block->SetPosition(Vector3Int(cell));
        // The reverse of ColourOf: colour 1 is palette index 0. The layer lookup relies on the
        // layers having been added in the placement's order.
        block->SetIndex(p.colour - 1);
        (*map)[p.layer]->Blocks.push_back(std::move(block));
    }
    raisedBy = -lowest;
    return map;
}

// --- writing the map ---------------------------------------------------------------------------

struct LayerPieces {
    std::string name;
    bool visible;
    std::map<std::tuple<int, int, int>, Piece> pieces;
};

// The colour index of a block's palette index: its own below MAX_COLOURS, the shared fallback
// index for blocks outside the palette; throws for entries the format cannot hold.
int ColourOf(int index, int paletteCount, int layer, const std::string& where, VoxFile::WriteReport& counts) {
    constexpr int most = VoxFile::MAX_COLOURS;
    // An index past the palette keeps its own colour so that it survives reading back: with 10
    // entries, index 12 becomes colour 13, which WritePalette paints as the fallback.
    if (index >= 0 && index < most) {
        if (index >= paletteCount) ++counts.outsidePalette;
        return index + 1;
    }
    if (index >= most && index < paletteCount)
        throw engine::ContentError(
            fmt::format("{}: layer {} uses palette entry {}; a .vox file holds at most {} colours "
                        "(entries 0 to {})",
                        where, layer, index, most, most - 1));
    if (paletteCount >= most)
        throw engine::ContentError(
            fmt::format("{}: layer {} has a block with palette index {}, outside the palette, "
                        "and a palette of {} "
                        "entries leaves no colour for it (a .vox file holds at most {} colours)",
                        where, layer, index, paletteCount, most));
    // What gets here has a negative index or one too large for the format, and the palette has
    // room left. With 10 entries, index -1 becomes colour 11.
    ++counts.outsidePalette;
    // Blocks without a template share the first colour index after the palette's entries.
    return std::min(paletteCount, most - 1) + 1;
}

// Each layer's blocks, cut into pieces of at most MAX_MODEL_SIZE cells per axis.
std::vector<LayerPieces> CollectPieces(const VimbleMap& map, int paletteCount, const std::string& where,
                                       VoxFile::WriteReport& counts) {
    std::vector<LayerPieces> layers;
    for (int l = 0; l < map.LayerCount(); ++l) {
        const Core::VimbleLayer* layer = map[l];
        // A null layer still gets an entry, so the file has as many layers as the map.
        LayerPieces& out = layers.emplace_back();
        out.name = layer ? layer->LayerName : "Layer";
        out.visible = !layer || layer->Visible;
        if (!layer) continue;
        // Kept per layer: two layers may both fill a cell, but within a layer the first block
        // wins.
        std::unordered_set<uint64_t> taken;
        for (const auto& block : layer->Blocks) {
            if (!block) {
                ++counts.missingRecords;
                continue;
            }
            const Vector3Int cell = block->Position();
            const Vector3Int v(cell.x, cell.z, cell.y);
            // One 16-bit field per axis. Going through uint16_t turns -1 into 65535, where a
            // direct cast would spread its sign over the other fields.
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint16_t>(cell.x)) << 32) |
                                 (static_cast<uint64_t>(static_cast<uint16_t>(cell.z)) << 16) |
                                 static_cast<uint64_t>(static_cast<uint16_t>(cell.y));
            if (!taken.insert(key).second) {
                ++counts.sharedCells;
                continue;
            }
            // Comes after the duplicate check, so a block that is dropped neither adds to the
            // palette count nor throws.
            const int colour = ColourOf(block->Index(), paletteCount, l, where, counts);
            constexpr int side = VoxFile::MAX_MODEL_SIZE;
            Piece& piece = out.pieces[{FloorDiv(v.x, side), FloorDiv(v.y, side), FloorDiv(v.z, side)}];
            piece.min = glm::min(piece.min, v);
            piece.max = glm::max(piece.max, v);
            piece.voxels.push_back({v, static_cast<uint8_t>(colour)});
            ++counts.voxels;
            // A voxel holds a position and a colour, so the turn is lost and just counted.
            if (block->RotZ() != 0) ++counts.turnedBlocks;
        }
    }
    return layers;
}

// Nothing is written that Decode would refuse: the scene graph (a root transform and group, a
// transform and group per layer, a transform and shape per piece) and the voxels it places stay
// within what reading allows.
void CheckReadableBack(const std::vector<LayerPieces>& layers, const VoxFile::WriteReport& counts,
                       const std::string& where) {
    if (counts.voxels == 0)
        throw engine::ContentError(where + ": the map has no blocks, and a .vox file needs at least one");
    size_t pieces = 0;
    for (const LayerPieces& layer : layers)
        pieces += layer.pieces.size();
    // Every written node has one parent, so this equals the visits the reader will make: 2 layers
    // with 3 pieces between them give 2 + 4 + 6 = 12. The depth needs no check, as a path from
    // root to shape is 6 nodes, far below the reader's 64.
    const size_t nodes = 2 + 2 * layers.size() + 2 * pieces;
    if (nodes > VoxFile::MAX_NODE_VISITS)
        throw engine::ContentError(
            fmt::format("{}: the map's blocks spread over {} pieces of up to {} cells a side, a scene graph "
                        "of {} nodes; a .vox file that can be read back has at most {} (keep the blocks "
                        "closer together)",
                        where, pieces, VoxFile::MAX_MODEL_SIZE, nodes, VoxFile::MAX_NODE_VISITS));
    if (static_cast<size_t>(counts.voxels) > VoxFile::MAX_IMPORTED_VOXELS)
        throw engine::ContentError(fmt::format(
            "{}: the map has {} blocks to write; a .vox file that can be read back places at most {} voxels",
            where, counts.voxels, VoxFile::MAX_IMPORTED_VOXELS));
}

// A SIZE and an XYZI chunk per piece, in layer order.
int WriteModels(ChunkWriter& w, const std::vector<LayerPieces>& layers) {
    int models = 0;
    for (const LayerPieces& layer : layers)
        for (const auto& [key, piece] : layer.pieces) {
            // Both bounds are inclusive, hence the 1: a piece from 3 to 3 has size 1.
            const Vector3Int size = piece.max - piece.min + 1;
            size_t c = w.Begin("SIZE");
            w.I32(size.x);
            w.I32(size.y);
            w.I32(size.z);
            w.End(c);
            c = w.Begin("XYZI");
            w.I32(static_cast<int32_t>(piece.voxels.size()));
            for (const Voxel& voxel : piece.voxels) {
                // Pieces span at most MAX_MODEL_SIZE cells per axis, so the difference from the
                // minimum stays below that even where map positions are large or negative.
                const Vector3Int local = voxel.p - piece.min;
                w.U8(static_cast<uint8_t>(local.x));
                w.U8(static_cast<uint8_t>(local.y));
                w.U8(static_cast<uint8_t>(local.z));
                w.U8(voxel.colour);
            }
            w.End(c);
            ++models;
        }
    return models;
}

// The order of fields has to match ReadNode. An empty `frame` leaves the child unmoved, but is
// still written as the one frame.
void WriteTransform(ChunkWriter& w, int32_t id, const Dict& attributes, int32_t child, int32_t layerId,
                    const Dict& frame) {
    const size_t c = w.Begin("nTRN");
    w.I32(id);
    w.WriteDict(attributes);
    w.I32(child);
    w.I32(-1);
    w.I32(layerId);
    w.I32(1);
    w.WriteDict(frame);
    w.End(c);
}

void WriteGroup(ChunkWriter& w, int32_t id, const std::vector<int32_t>& children) {
    const size_t c = w.Begin("nGRP");
    w.I32(id);
    w.WriteDict({});
    w.I32(static_cast<int32_t>(children.size()));
    for (int32_t child : children)
        w.I32(child);
    w.End(c);
}

void WriteShape(ChunkWriter& w, int32_t id, int32_t model) {
    const size_t c = w.Begin("nSHP");
    w.I32(id);
    w.WriteDict({});
    w.I32(1);
    w.I32(model);
    w.WriteDict({});
    w.End(c);
}

// Node ids: 0 root transform, 1 root group, then per layer a transform and a group, then per piece a
// transform and a shape.
void WriteSceneGraph(ChunkWriter& w, const std::string& mapName, const std::vector<LayerPieces>& layers) {
    // Ids are handed out before anything is written because the root group names every layer's
    // node. With layers of 1 and 2 pieces, the first takes 2 to 5 (pieces from 4) and the second 6
    // to 11 (pieces from 8).
    int32_t next = 2;
    std::vector<int32_t> layerNodes;
    for (const LayerPieces& layer : layers) {
        layerNodes.push_back(next);
        next += 2 + 2 * static_cast<int32_t>(layer.pieces.size());
    }
    // The map's name travels on the root transform, where Decode looks for it.
    WriteTransform(w, 0, {{"_name", mapName}}, 1, -1, {});
    WriteGroup(w, 1, layerNodes);
    // Runs on across layers and must follow the order in which WriteModels wrote the pieces. Both
    // walk the same sorted maps, so the numbers agree.
    int32_t model = 0;
    for (size_t l = 0; l < layers.size(); ++l) {
        const LayerPieces& layer = layers[l];
        const int32_t id = layerNodes[l];
        Dict attributes{{"_name", layer.name}};
        if (!layer.visible) attributes.emplace_back("_hidden", "1");
        WriteTransform(w, id, attributes, id + 1, 0, {});
        std::vector<int32_t> pieceNodes;
        for (size_t p = 0; p < layer.pieces.size(); ++p)
            pieceNodes.push_back(id + 2 + 2 * static_cast<int32_t>(p));
        WriteGroup(w, id + 1, pieceNodes);
        size_t p = 0;
        for (const auto& [key, piece] : layer.pieces) {
            const Vector3Int size = piece.max - piece.min + 1;
            // PlaceModel takes size / 2 off again. A piece from -3 to 1 has size 5 and t = -3 + 2
            // = -1, and its voxel 0 reads back at -1 + 0 - 2 = -3.
            const Vector3Int t = piece.min + size / 2;
            const int32_t node = pieceNodes[p++];
            WriteTransform(w, node, {}, node + 1, 0, {{"_t", fmt::format("{} {} {}", t.x, t.y, t.z)}});
            WriteShape(w, node + 1, model++);
        }
    }
}

void WritePalette(ChunkWriter& w, const std::vector<engine::Color>& colours, const engine::Color& fallback) {
    const int paletteCount = static_cast<int>(colours.size());
    const int fallbackIndex = std::min(paletteCount, VoxFile::MAX_COLOURS - 1) + 1;
    const size_t c = w.Begin("RGBA");
    // Entries count from 1, as the voxels' colours do, and all 256 are written whatever the
    // palette's size. A palette of 10 fills 1 to 10, and the fallback fills the rest up to
    // MAX_COLOURS, so colours ColourOf gives to blocks outside the palette look like the fallback.
    for (int i = 1; i <= 256; ++i) {
        const engine::Color colour =
            i <= paletteCount && i <= VoxFile::MAX_COLOURS
                ? colours[static_cast<size_t>(i - 1)]
                : (i == fallbackIndex || i <= VoxFile::MAX_COLOURS ? fallback : engine::Color{0, 0, 0, 0});
        w.U8(ToByte(colour.r));
        w.U8(ToByte(colour.g));
        w.U8(ToByte(colour.b));
        w.U8(ToByte(colour.a));
    }
    w.End(c);
}

}  // namespace

std::string VoxFile::Encode(const VimbleMap& map, const std::vector<engine::Color>& colours,
                            const engine::Color& fallback, const std::string& where, WriteReport* report) {
    WriteReport counts;
    // Collecting and checking come before the first byte, so a map the format cannot hold throws
    // without output and leaves `report` untouched.
    const std::vector<LayerPieces> layers =
        CollectPieces(map, static_cast<int>(colours.size()), where, counts);
    CheckReadableBack(layers, counts, where);

    ChunkWriter w;
    // The header is a bare id and a version, without the two lengths a chunk has.
    w.Id("VOX ");
    w.I32(VERSION);
    const size_t main = w.Begin("MAIN");
    counts.models = WriteModels(w, layers);
    WriteSceneGraph(w, map.name, layers);
    // Describes layer 0, the one the transforms below the root name. The map's own layers are the
    // named transforms under the root group instead.
    size_t c = w.Begin("LAYR");
    w.I32(0);
    w.WriteDict({});
    w.I32(-1);
    w.End(c);
    WritePalette(w, colours, fallback);
    // Must follow the last chunk, as it counts everything since MAIN began as its children.
    w.EndParent(main);
    if (report) *report = counts;
    // A member of a local is not moved on return by itself; without the move the whole file would
    // be copied.
    return std::move(w.bytes);
}

std::unique_ptr<VimbleMap> VoxFile::Decode(std::string_view bytes, const std::string& where,
                                           ReadReport* report) {
    VoxReader r(bytes, 0, where);
    if (r.Take(4, "the header") != "VOX ") r.Fail("not a .vox file (it does not start with \"VOX \")");
    const int32_t version = r.I32("the header");
    // Newer versions are let through; the chunks this reader does not know are skipped.
    if (version < VERSION)
        r.Fail(fmt::format("version {} is older than {}, the oldest this reader knows", version, VERSION));
    if (r.Take(4, "the header") != "MAIN") r.Fail("the first chunk is not MAIN");
    const int32_t mainContent = r.I32("the MAIN chunk"), mainChildren = r.I32("the MAIN chunk");
    if (mainContent < 0 || mainChildren < 0 ||
        static_cast<size_t>(mainContent) + static_cast<size_t>(mainChildren) > r.left())
        r.Fail("the MAIN chunk is longer than the file");
    r.Skip(static_cast<size_t>(mainContent), "the MAIN chunk");
    // Bytes after MAIN's children are not looked at.
    VoxReader children = r.Part(static_cast<size_t>(mainChildren), "the MAIN chunk");
    const Chunks chunks = ReadChunks(children);

    // Refers to `chunks`, which therefore has to live until the placing is done.
    Placement placement(chunks, where);
    if (chunks.nodes.empty())
        placement.Loose();
    else
        placement.Graph();
    int64_t raisedBy = 0;
    std::unique_ptr<VimbleMap> map = BuildMap(placement, where, raisedBy);
    // Node 0 is there whenever any node is, as Graph would have thrown otherwise. Without a name
    // on it the map keeps its default one.
    if (!chunks.nodes.empty())
        if (const std::string* name = Find(chunks.nodes.at(0).attributes, "_name")) map->name = *name;
    if (report) *report = {static_cast<int>(placement.placed.size()), raisedBy};
    return map;
}

}  // namespace VimbleMapEditor::Export
