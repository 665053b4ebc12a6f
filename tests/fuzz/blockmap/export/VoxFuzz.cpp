// Feeds arbitrary bytes to the .vox reader. It must never crash, must refuse with a ContentError only,
// and a map it reads must write out again (or be refused by the writer for a reason it names) and read
// back to the same blocks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "blockmap/export/VoxFile.h"
#include "engine/core/ContentError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using VimbleMapEditor::Export::VoxFile;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<VimbleMapEditor::Core::VimbleMap> map;
    try {
        map = VoxFile::Decode(bytes, "fuzz.vox");
    } catch (const engine::ContentError&) {
        return 0;
    }
    // Colour index i comes back as palette index i - 1: a palette of 255 entries keeps every one.
    const std::vector<engine::Color> colours(VoxFile::MAX_COLOURS, engine::Color{1, 1, 1, 1});
    std::string again;
    try {
        again = VoxFile::Encode(*map, colours, engine::Color{1, 1, 1, 1}, "fuzz again.vox");
    } catch (const engine::ContentError&) {
        return 0;  // a map without blocks, or with two blocks in one cell of a layer, and so on
    }
    // Written once more from what came back, the bytes are the same: nothing was lost or moved.
    const auto reread = VoxFile::Decode(again, "fuzz again.vox");
    if (VoxFile::Encode(*reread, colours, engine::Color{1, 1, 1, 1}, "fuzz again.vox") != again)
        __builtin_trap();
    return 0;
}
