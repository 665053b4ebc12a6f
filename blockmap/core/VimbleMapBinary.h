#pragma once
// The compact binary form of a map, beside the JSON data-asset form: a million blocks take 12 MB and
// load in a fraction of the time the JSON form needs (see bench/blockmap). Files end in ".vmap".
//
// Layout, version 1 (integers little-endian; a string is a u32 byte length and its UTF-8 bytes):
//   header   "VMAP", u16 version (1), u16 flags (0), u64 payload length
//   payload  map name (string), u32 layer count, then per layer:
//              u8 presence (0 missing, 1 present); when present:
//              layer name (string), u8 visible (0 or 1), u32 block count,
//              block count records of 12 bytes:
//                u8 flags (bit 0 present, bit 1 has data; other bits 0), u8 rotation (0 … 3),
//                i16 x, u16 y, i16 z, i32 palette index   (zero for a missing block)
//              then the data string of every record with bit 1 set, in record order
//   trailer  u64 FNV-1a 64 of header and payload
// Reading checks every length against the bytes that are left before it allocates, every flag, the
// payload length and the checksum, and that nothing follows the trailer. Any failure throws
// engine::ContentError naming the file, the layer and block, and what is wrong; the map is handed out
// only when the whole file was read. A rotation above 3 is clamped like every other stored value,
// with one warning per file naming the first such block.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace VimbleMapEditor::Core {

class VimbleMap;

class VimbleMapBinary {
  public:
    static constexpr uint16_t VERSION = 1;

    static std::string Encode(const VimbleMap& map);
    // `where` names the source in error messages.
    static std::unique_ptr<VimbleMap> Decode(std::string_view bytes, const std::string& where);
    // Replaces `file` durably (engine::DurableFile); throws engine::ContentError with the reason.
    static void Save(const VimbleMap& map, const std::filesystem::path& file);
    static std::unique_ptr<VimbleMap> Load(const std::filesystem::path& file);
    // Whether the bytes start like this form (the first four are enough).
    static bool HasSignature(std::string_view bytes);
};

}  // namespace VimbleMapEditor::Core
