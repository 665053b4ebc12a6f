// glTF 2.0 binary (GltfWriter), from what the map draws.

#include <fmt/format.h>

#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ExportFormat.h"
#include "blockmap/export/GltfWriter.h"

namespace VimbleMapEditor::Export {

ExportOutput WriteGltf(const ExportInput& input) {
    const BlockGeometry& geometry = *input.geometry;
    GltfWriter::Report report;
    ExportOutput out;
    out.bytes.push_back(GltfWriter::EncodeGlb(geometry, &report));
    out.summary =
        fmt::format("{}: {} blocks as {} nodes, {} meshes, {} materials, {} vertices, {} triangles\n",
                    input.files.at(0).string(), geometry.BlockCount(), report.nodes, report.meshes,
                    report.materials, report.vertices, report.triangles);
    return out;
}

}  // namespace VimbleMapEditor::Export
