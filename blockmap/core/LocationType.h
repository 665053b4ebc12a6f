#pragma once
// Where an item rule may place its blocks. These are bit flags: a rule may combine them, and a
// combined value is stored as its integer (a single flag by its name).

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

enum class LocationType : int32_t {
    None = 0,
    OnGround = 2,
    InGround = 4,
    OnWater = 8,
    InWater = 16,
};

constexpr LocationType operator|(LocationType a, LocationType b) {
    return static_cast<LocationType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

// True when every bit of `flag` is set in `value`.
constexpr bool HasLocation(LocationType value, LocationType flag) {
    return (static_cast<int32_t>(value) & static_cast<int32_t>(flag)) == static_cast<int32_t>(flag);
}

}  // namespace VimbleMapEditor::Core

ENGINE_ENUM_NAMES(VimbleMapEditor::Core::LocationType,
                  {{VimbleMapEditor::Core::LocationType::None, "None"},
                   {VimbleMapEditor::Core::LocationType::OnGround, "OnGround"},
                   {VimbleMapEditor::Core::LocationType::InGround, "InGround"},
                   {VimbleMapEditor::Core::LocationType::OnWater, "OnWater"},
                   {VimbleMapEditor::Core::LocationType::InWater, "InWater"}});
ENGINE_ENUM_FLAGS(VimbleMapEditor::Core::LocationType);
