/*
 * Numbers three layers from 0 without gaps and pairs each value with its text name, so a new layer
 * needs an entry in both the enum and the table.
 */
#pragma once
// The layer indices of a generated map.

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

enum class LayerType : int32_t {
    Ground = 0,
    Water = 1,
    Item = 2,
};

}  // namespace VimbleMapEditor::Core

ENGINE_ENUM_NAMES(VimbleMapEditor::Core::LayerType, {{VimbleMapEditor::Core::LayerType::Ground, "Ground"},
                                                     {VimbleMapEditor::Core::LayerType::Water, "Water"},
                                                     {VimbleMapEditor::Core::LayerType::Item, "Item"}});
