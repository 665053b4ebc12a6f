#pragma once
// The six neighbours an adaptive block looks at, and what a variant asks of each.

#include <cstdint>

#include "engine/core/EnumNames.h"

namespace VimbleMapEditor::Core {

// Indexes AdaptiveBlock::ADP_POS_XYZ and the bits of a neighbour code.
enum class AdaptivePosition : int32_t { Down = 0, Up = 1, Back = 2, Forward = 3, Left = 4, Right = 5 };

enum class AdaptiveState : int32_t { Anything = 0, Solid = 1, Air = 2 };

}  // namespace VimbleMapEditor::Core

ENGINE_ENUM_NAMES(VimbleMapEditor::Core::AdaptivePosition,
                  {{VimbleMapEditor::Core::AdaptivePosition::Down, "Down"},
                   {VimbleMapEditor::Core::AdaptivePosition::Up, "Up"},
                   {VimbleMapEditor::Core::AdaptivePosition::Back, "Back"},
                   {VimbleMapEditor::Core::AdaptivePosition::Forward, "Forward"},
                   {VimbleMapEditor::Core::AdaptivePosition::Left, "Left"},
                   {VimbleMapEditor::Core::AdaptivePosition::Right, "Right"}});
ENGINE_ENUM_NAMES(VimbleMapEditor::Core::AdaptiveState,
                  {{VimbleMapEditor::Core::AdaptiveState::Anything, "Anything"},
                   {VimbleMapEditor::Core::AdaptiveState::Solid, "Solid"},
                   {VimbleMapEditor::Core::AdaptiveState::Air, "Air"}});
