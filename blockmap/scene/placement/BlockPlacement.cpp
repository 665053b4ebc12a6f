/*
 * Turns a block record, the cell size and the template modes into the position, rotation and scale
 * that VimbleRenderer::Place sets on a transform. PivotOffset's result is passed into
 * LocalPosition; nothing is kept between calls but the table of turns.
 */
#include "blockmap/scene/placement/BlockPlacement.h"

#include <array>

#include "blockmap/core/VimbleBlock.h"
#include "engine/core/Transform.h"

namespace VimbleMapEditor::Core::BlockPlacement {

float PivotOffset(VimbleTemplatePivotMode pivot, float cell) {
    switch (pivot) {
        case VimbleTemplatePivotMode::Top:
            return 0.5f * cell;
        case VimbleTemplatePivotMode::Bottom:
            return -0.5f * cell;
        default:
            return 0.0f;
    }
}

engine::Vector3 TemplateLocalScale(VimbleTemplateScaleMode mode, const engine::Transform* templateTF,
                                   float cell) {
    if (!templateTF) return {1, 1, 1};
    switch (mode) {
        case VimbleTemplateScaleMode::LocalScale:
            return templateTF->localScale();
        case VimbleTemplateScaleMode::CellSize:
            return {cell, cell, cell};
        case VimbleTemplateScaleMode::LocalScaleAndCellSize:
            return templateTF->localScale() * cell;
        default:
            return {1, 1, 1};
    }
}

const engine::Quaternion& QuarterTurns(int quarterTurns) {
    // Built on the first call and kept for the program's life, so callers may hold the returned
    // reference.
    static const std::array<engine::Quaternion, 4> turns = {
        engine::math::FromEuler({0, 0, 0}), engine::math::FromEuler({0, 90, 0}),
        engine::math::FromEuler({0, 180, 0}), engine::math::FromEuler({0, 270, 0})};
    // The mask keeps the low two bits: 5 gives 1 (90 degrees) and -1 gives 3, where % would give a
    // negative index.
    return turns[static_cast<size_t>(quarterTurns & 3)];
}

engine::Vector3 LocalPosition(const VimbleBlock* block, float cell, float pivotOffset) {
    if (!block) return {0, 0, 0};
    // Only y takes the offset: cell 2, Y 3 and Top give 6 + 1 = 7.
    return {cell * static_cast<float>(block->X()), cell * static_cast<float>(block->Y()) + pivotOffset,
            cell * static_cast<float>(block->Z())};
}

}  // namespace VimbleMapEditor::Core::BlockPlacement
