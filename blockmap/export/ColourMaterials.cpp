/*
 * The constructor walks the shapes and their parts in order and gives each new 8-bit colour the
 * next number; Of finds that number again through the same rounded key.
 */
#include "blockmap/export/ColourMaterials.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "blockmap/export/BlockGeometry.h"

namespace VimbleMapEditor::Export {

std::array<uint8_t, 4> ColourMaterials::Bytes(const engine::Color& c) {
    const auto byte = [](float v) {
        // Clamping comes before scaling so that a channel outside 0 to 1 cannot wrap: 1.2 gives
        // 255, and 0.5 gives 127.5, rounded to 128.
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

ColourMaterials::ColourMaterials(const BlockGeometry& geometry) {
    for (const BlockShape& shape : geometry.shapes)
        for (const BlockPart& part : shape.parts)
            Add(part);
}

int ColourMaterials::Of(const BlockPart& part) const {
    // Throws std::out_of_range for a colour that no part of the geometry has.
    return index_.at(Bytes(part.colour));
}

void ColourMaterials::Add(const BlockPart& part) {
    const std::array<uint8_t, 4> key = Bytes(part.colour);
    const auto [it, added] = index_.emplace(key, static_cast<int>(materials_.size()));
    if (added) {
        const std::string base = part.name.empty() ? "Material" : part.name;
        std::string name = base;
        for (int n = 2; !names_.insert(name).second; ++n)
            name = fmt::format("{} {}", base, n);
        materials_.push_back({key, part.colour, std::move(name)});
    }
}

}  // namespace VimbleMapEditor::Export
