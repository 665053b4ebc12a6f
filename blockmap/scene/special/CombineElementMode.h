/*
 * Defines three treatments for combining and pairs each value with its text name.
 */
#pragma once
// How mesh-combining tools should treat a template that carries a CombineElement.

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

enum class CombineElementMode : int32_t {
    Combine = 0,
    CombineWithoutOverlapNearbyFaces = 1,
    DoNotCombine = 2,
};

}  // namespace VimbleMapEditor::Core

// The names are spelled out by hand, so a value added to or renamed in the enum needs the same
// change in this table.
ENGINE_ENUM_NAMES(VimbleMapEditor::Core::CombineElementMode,
                  {{VimbleMapEditor::Core::CombineElementMode::Combine, "Combine"},
                   {VimbleMapEditor::Core::CombineElementMode::CombineWithoutOverlapNearbyFaces,
                    "CombineWithoutOverlapNearbyFaces"},
                   {VimbleMapEditor::Core::CombineElementMode::DoNotCombine, "DoNotCombine"}});
