#pragma once
// The studio's map as a glTF binary file, through the export table's glTF writer: drawn by a renderer
// of its own in Release mode with the look of the studio's renderer (palette, cell size, template
// scale and pivot), shown layers only, special blocks resolved, as `vimble export` draws a map.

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

// `file` names the output in messages and in the file. The map is copied first: a renderer may change
// the blocks it draws (a random block chooses), and the studio's map stays as it is. Throws
// engine::ContentError when nothing would be drawn.
GlbExport MakeGlb(const VimbleMapEditor::Core::VimbleMap& map,
                  const VimbleMapEditor::Core::VimbleRenderer& look, const std::filesystem::path& file);

}  // namespace vimble::studio
