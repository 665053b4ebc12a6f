#pragma once
// A 64-bit fingerprint of a map's content, for telling maps apart and pinning generator output.
//
// FNV-1a 64 over this canonical byte sequence (integers little-endian, strings as a 32-bit length and
// their UTF-8 bytes): the map's name; the layer count (u32); per layer a presence byte (0 missing,
// 1 present) and, when present, its name, its visibility byte and its block count (u32); per block a
// presence byte and, when present, x (i16), y (u16), z (i16), rotation (u8), palette index (i32) and
// data. It depends only on the map's fields, not on any file form, so a map has the same digest
// however it was stored.

#include <cstdint>
#include <string>

namespace VimbleMapEditor::Core {

class VimbleMap;

uint64_t MapDigest(const VimbleMap& map);
// The digest as 16 lower-case hexadecimal digits.
std::string MapDigestHex(const VimbleMap& map);

}  // namespace VimbleMapEditor::Core
