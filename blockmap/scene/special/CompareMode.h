/*
 * Defines four ways to test a name against a pattern, which LayerFixingBlock::Matches carries out
 * with one case each, and pairs each with its text name.
 */
#pragma once
// How a layer-fixing block compares a layer's name with its pattern.

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

enum class CompareMode : int32_t {
    EqualToTarget = 0,
    // Target is the pattern: the layer's name must begin with it, not the reverse.
    StartWithTarget = 1,
    EndWithTarget = 2,
    ContainsTarget = 3,
};

}  // namespace VimbleMapEditor::Core

ENGINE_ENUM_NAMES(VimbleMapEditor::Core::CompareMode,
                  {{VimbleMapEditor::Core::CompareMode::EqualToTarget, "EqualToTarget"},
                   {VimbleMapEditor::Core::CompareMode::StartWithTarget, "StartWithTarget"},
                   {VimbleMapEditor::Core::CompareMode::EndWithTarget, "EndWithTarget"},
                   {VimbleMapEditor::Core::CompareMode::ContainsTarget, "ContainsTarget"}});
