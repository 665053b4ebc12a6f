// glTF 2.0 (GltfWriter), from what the map draws: binary (.glb) unless the file asked for ends in
// .gltf, laid out as ExportInput::layout says.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ExportFormat.h"
#include "blockmap/export/GltfWriter.h"

namespace VimbleMapEditor::Export {

namespace {

// Lowercased first, so "MAP.GLTF" counts as text; "-" has no extension and therefore gives the
// binary form.
bool IsText(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".gltf";
}

}  // namespace

ExportOutput WriteGltf(const ExportInput& input) {
    // The geometry must not be null here; the format table marks glTF as taking meshes.
    const BlockGeometry& geometry = *input.geometry;
    GltfWriter::Options options;
    options.container =
        IsText(input.files.at(0)) ? GltfWriter::Container::Text : GltfWriter::Container::Binary;
    options.layout = input.layout == MeshLayout::Merged      ? GltfWriter::Layout::Merged
                     : input.layout == MeshLayout::Instanced ? GltfWriter::Layout::Instanced
                                                             : GltfWriter::Layout::PerBlock;
    GltfWriter::Report report;
    ExportOutput out;
    // Encode fills the report while it builds the bytes, so the summary can only be formatted
    // afterwards. One string is pushed, as this format writes nothing beside the asked file.
    out.bytes.push_back(GltfWriter::Encode(geometry, options, &report));
    out.summary = fmt::format("{}: {} blocks as {} nodes, {} meshes, {} materials, {} vertices, {} triangles",
                              input.files.at(0).string(), geometry.BlockCount(), report.nodes, report.meshes,
                              report.materials, report.vertices, report.triangles);
    // Only the merged layout adds to hiddenTriangles and only the instanced one to instances, so
    // each count is printed just for its own layout.
    if (options.layout == GltfWriter::Layout::Merged)
        out.summary += fmt::format(" ({} hidden between solid blocks left out)", report.hiddenTriangles);
    if (options.layout == GltfWriter::Layout::Instanced)
        out.summary += fmt::format(", {} instances", report.instances);
    out.summary += '\n';
    return out;
}

}  // namespace VimbleMapEditor::Export
