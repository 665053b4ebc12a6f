#pragma once
// Where a template keeps its origin within its cell; shared by the generator's loader and the renderer.

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

enum class VimbleTemplatePivotMode : int32_t {
    Top = 0,
    Center = 1,
    Bottom = 2,
};

}  // namespace VimbleMapEditor::Core

ENGINE_ENUM_NAMES(VimbleMapEditor::Core::VimbleTemplatePivotMode,
                  {{VimbleMapEditor::Core::VimbleTemplatePivotMode::Top, "Top"},
                   {VimbleMapEditor::Core::VimbleTemplatePivotMode::Center, "Center"},
                   {VimbleMapEditor::Core::VimbleTemplatePivotMode::Bottom, "Bottom"}});
