#pragma once
// The materials of the mesh exports: one per colour as the file stores it (8-bit RGBA), named after
// the first part drawn in it ("Grass", "Tree: Crown"), each name once ("Sand 2" for a second colour
// first met on a part named "Sand"). Made from the kinds of block in their order, so that every
// layout of a map names its materials alike.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace VimbleMapEditor::Export {

struct BlockPart;
class BlockGeometry;

class ColourMaterials {
  public:
    explicit ColourMaterials(const BlockGeometry& geometry);

    struct Material {
        std::array<uint8_t, 4> rgba;
        engine::Color colour;  // of the first part in it
        std::string name;
    };

    // The material of the part's colour.
    int Of(const BlockPart& part) const;
    const std::vector<Material>& materials() const { return materials_; }
    size_t size() const { return materials_.size(); }

    static std::array<uint8_t, 4> Bytes(const engine::Color& c);

  private:
    void Add(const BlockPart& part);
    std::map<std::array<uint8_t, 4>, int> index_;
    std::set<std::string> names_;
    std::vector<Material> materials_;
};

}  // namespace VimbleMapEditor::Export
