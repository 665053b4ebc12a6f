#pragma once
// How a block's template copy is scaled; shared by the generator's loader and the renderer.

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

enum class VimbleTemplateScaleMode : int32_t {
    One = 0,
    LocalScale = 1,
    CellSize = 2,
    LocalScaleAndCellSize = 3,
};

}  // namespace VimbleMapEditor::Core

ENGINE_ENUM_NAMES(VimbleMapEditor::Core::VimbleTemplateScaleMode,
                  {{VimbleMapEditor::Core::VimbleTemplateScaleMode::One, "One"},
                   {VimbleMapEditor::Core::VimbleTemplateScaleMode::LocalScale, "LocalScale"},
                   {VimbleMapEditor::Core::VimbleTemplateScaleMode::CellSize, "CellSize"},
                   {VimbleMapEditor::Core::VimbleTemplateScaleMode::LocalScaleAndCellSize,
                    "LocalScaleAndCellSize"}});
