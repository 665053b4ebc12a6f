// The chunked voxel format of voxel editors (VoxFile), a voxel per block.

#include <fmt/format.h>

#include "blockmap/export/BlockColours.h"
#include "blockmap/export/ExportFormat.h"
#include "blockmap/export/VoxFile.h"

namespace VimbleMapEditor::Export {

// The summary is built from the counters Encode puts in `report`, so Encode has to run first. When
// it throws engine::ContentError, nothing is caught here and the caller gets no output.
ExportOutput WriteVox(const ExportInput& input) {
    // at() throws std::out_of_range if the file list is empty. The same string names the file in
    // Encode's errors and in the summary.
    const std::string file = input.files.at(0).string();
    VoxFile::WriteReport report;
    ExportOutput out;
    out.bytes.push_back(VoxFile::Encode(input.map, BlockColours::OfPalette(input.palette),
                                        BlockColours::OfFallback(input.palette), file, &report));
    out.summary = fmt::format("{}: {} voxels in {} models\n", file, report.voxels, report.models);
    // A loss gets its line only when its count is above zero: 3 turned blocks and no other loss
    // give two lines in all.
    if (report.turnedBlocks)
        out.summary += fmt::format(
            "  {} block rotations not kept: a .vox file has no rotation per voxel, these blocks come back "
            "unturned\n",
            report.turnedBlocks);
    if (report.sharedCells)
        out.summary += fmt::format("  {} blocks left out: an earlier block of their layer has the cell\n",
                                   report.sharedCells);
    if (report.missingRecords)
        out.summary += fmt::format("  {} missing block records left out\n", report.missingRecords);
    // Unlike the two losses above, these blocks are still written, just in another colour.
    if (report.outsidePalette)
        out.summary += fmt::format("  {} blocks have no palette entry and take the fallback's colour\n",
                                   report.outsidePalette);
    return out;
}

}  // namespace VimbleMapEditor::Export
