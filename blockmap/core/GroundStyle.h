#pragma once
// How the generator shapes the border band of its height field.

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

enum class GroundStyle : int32_t {
    Mainland = 0,  // border left as the seed made it
    Island = 1,    // border pulled down to 0: the land ends in water
    Basin = 2,     // border raised to 255: the land rises at the edges
};

}  // namespace VimbleMapEditor::Core

ENGINE_ENUM_NAMES(VimbleMapEditor::Core::GroundStyle,
                  {{VimbleMapEditor::Core::GroundStyle::Mainland, "Mainland"},
                   {VimbleMapEditor::Core::GroundStyle::Island, "Island"},
                   {VimbleMapEditor::Core::GroundStyle::Basin, "Basin"}});
