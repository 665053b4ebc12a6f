#pragma once
// The ways a map goes out to other tools, one entry each in one table (ExportFormats.cpp): its name
// for `vimble export --format`, the files it writes, and its writer. A writer only makes bytes; the
// command reads the map, builds what it draws for the formats that take meshes, checks the outputs
// first and writes the files together.
//
// Adding a format: a file of its own (FooFormat.cpp) defining its writer, and its entry (the
// writer's declaration and a line of the table) in ExportFormats.cpp; docs/blockmap.md has the recipe.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VimbleMapEditor::Core {
class VimbleMap;
class VimblePalette;
}  // namespace VimbleMapEditor::Core

namespace VimbleMapEditor::Export {

class BlockGeometry;

// How the mesh formats that offer a choice lay out the blocks (`vimble export --merge`, `--instance`).
enum class MeshLayout {
    PerBlock,   // a node per block placing its kind's mesh
    Merged,     // a mesh per layer and material, the faces between solid blocks left out
    Instanced,  // a node per kind of block and layer, placing its mesh at every such block
};

// What a writer gets.
struct ExportInput {
    const Core::VimbleMap& map;
    const Core::VimblePalette& palette;
    // What the map draws (shown layers, special blocks resolved), for formats that take meshes; null
    // for the others.
    const BlockGeometry* geometry = nullptr;
    // The files to write: the one asked for, then one per extension written beside it (the asked
    // name with that extension in place of its own). "-" is standard output.
    std::vector<std::filesystem::path> files;
    MeshLayout layout = MeshLayout::PerBlock;  // for formats with `layouts`
};

// What a writer gives: the bytes of each file of ExportInput::files, in the same order, and the
// summary the command prints (lines that end in a line break).
struct ExportOutput {
    std::vector<std::string> bytes;
    std::string summary;
};

struct ExportFormat {
    std::string_view name;  // as --format takes it
    // For the help: ".vox", "glTF binary (.glb)", "OBJ with MTL"; its first word names the format's
    // files in messages ("an OBJ file needs its .mtl file beside it").
    std::string_view description;
    // The extensions its file may have, the usual one first: {".glb", ".gltf"}. `--format` defaults
    // from them, and a file with another extension is refused for the format.
    std::vector<std::string_view> extensions;
    // The files written beside the asked one, by extension: {".mtl"}. A format with files beside its
    // own cannot go to standard output.
    std::vector<std::string_view> beside;
    // Takes what the map draws (ExportInput::geometry, shown layers only) instead of its blocks.
    bool meshes = false;
    // Lays its meshes out as ExportInput::layout says (--merge, --instance).
    bool layouts = false;
    // Throws engine::ContentError, naming the file, for a map the format cannot hold.
    ExportOutput (*write)(const ExportInput& input) = nullptr;
};

// Every format, in the order the help lists them.
std::span<const ExportFormat> ExportFormats();
// The format of that name, or null.
const ExportFormat* FindExportFormat(std::string_view name);
// The format whose extensions hold the file's (in any case: "X.GLB" is glTF), or null.
const ExportFormat* FindExportFormatFor(const std::filesystem::path& file);
// Whether the format writes a file of that name: its extension is one of the format's (in any case),
// or it has none.
bool ExportFormatTakes(const ExportFormat& format, const std::filesystem::path& file);

}  // namespace VimbleMapEditor::Export
