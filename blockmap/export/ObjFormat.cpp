// Wavefront OBJ and its MTL material file beside it (ObjWriter), from what the map draws.

#include <fmt/format.h>

#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ExportFormat.h"
#include "blockmap/export/ObjWriter.h"

namespace VimbleMapEditor::Export {

ExportOutput WriteObj(const ExportInput& input) {
    const BlockGeometry& geometry = *input.geometry;
    const std::filesystem::path& mtl = input.files.at(1);
    ExportOutput out;
    out.bytes.resize(2);
    ObjWriter::Report report;
    ObjWriter::Encode(geometry, mtl.filename().string(), out.bytes[0], out.bytes[1], &report);
    out.summary = fmt::format(
        "{}: {} blocks, {} vertices, {} triangles ({} hidden between solid blocks left out), {}\n",
        input.files.at(0).string(), geometry.BlockCount(), report.vertices, report.triangles,
        report.hiddenTriangles, mtl.string());
    return out;
}

}  // namespace VimbleMapEditor::Export
