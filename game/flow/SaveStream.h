#pragma once
// The progress file's content: a binary serialization stream ([MS-NRBF]) holding one GameData record,
// 212 bytes as written here; docs/savefile.md gives the layout. Only bytes in and out: SaveLoad does
// the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game/flow/GameData.h"

namespace firebrigade {

class SaveStream {
  public:
    static constexpr std::size_t kSize = 212;

    // The stream for a record, exactly as the store writes it.
    static std::array<std::uint8_t, kSize> Encode(const GameData& data);
    // The record in a stream, or nothing, with the reason and the byte offset in `error`. Accepts
    // every stream Encode writes and also: members in any order, further members of primitive or
    // string type, other library versions, library and string records where the format allows them,
    // and bytes after the end of the stream. Never reads past `bytes` and allocates only in proportion
    // to its size.
    static std::optional<GameData> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
};

}  // namespace firebrigade
