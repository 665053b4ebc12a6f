#pragma once
// The studio's map as a glTF binary file, through the export table's glTF writer: what the map draws
// with the studio renderer's palette and cell size (MapGeometry: shown layers only, special blocks
// resolved), laid out as `vimble export --merge` lays it out (a mesh per layer and material, the
// faces between solid blocks left out), the quickest for other tools to open.

#include <cstddef>
#include <filesystem>
#include <string>

namespace VimbleMapEditor::Core {
class VimbleMap;
class VimbleRenderer;
}  // namespace VimbleMapEditor::Core

namespace vimble::studio {

struct GlbExport {
    std::string bytes;
    std::string summary;  // the writer's lines
    size_t blocks = 0;    // the blocks drawn
};

// `file` names the output in messages and in the file. The map is copied first: reading what it draws
// changes its records (a random block chooses), and the studio's map stays as it is. Throws
// engine::ContentError when nothing would be drawn.
GlbExport MakeGlb(const VimbleMapEditor::Core::VimbleMap& map,
                  const VimbleMapEditor::Core::VimbleRenderer& look, const std::filesystem::path& file);

}  // namespace vimble::studio
