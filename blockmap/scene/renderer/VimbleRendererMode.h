#pragma once
// The renderer's modes: Develop while a map is edited (every block gets an edit collider and lookups
// probe the physics world), Release for the finished map (lookups search the map data, adaptive
// blocks choose their variants).

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

enum class VimbleRendererMode : int32_t {
    Develop = 0,
    Release = 1,
};

}  // namespace VimbleMapEditor::Core

ENGINE_ENUM_NAMES(VimbleMapEditor::Core::VimbleRendererMode,
                  {{VimbleMapEditor::Core::VimbleRendererMode::Develop, "Develop"},
                   {VimbleMapEditor::Core::VimbleRendererMode::Release, "Release"}});
