#pragma once
// Where and how a block's object sits in its layer object, shared by the renderer and the generator's
// loader: the centre of cell (x, y, z) is at cell × (x, y, z); the pivot mode says where a template
// keeps its origin within the cell; the scale mode how a copy is scaled.

#include "blockmap/core/VimbleTemplatePivotMode.h"
#include "blockmap/core/VimbleTemplateScaleMode.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace VimbleMapEditor::Core {

class VimbleBlock;

namespace BlockPlacement {

// +0.5 × cell for Top, −0.5 × cell for Bottom, 0 for Center and anything else.
float PivotOffset(VimbleTemplatePivotMode pivot, float cell);
// (1, 1, 1) without a template or for One (and unknown modes), the template's own local scale for
// LocalScale, cell on every axis for CellSize, both multiplied for LocalScaleAndCellSize.
engine::Vector3 TemplateLocalScale(VimbleTemplateScaleMode mode, const engine::Transform* templateTF,
                                   float cell);
// `quarterTurns` × 90 degrees about the vertical axis (0 … 3; others wrap).
const engine::Quaternion& QuarterTurns(int quarterTurns);
// The block's local position in its layer object (the origin for a missing record).
engine::Vector3 LocalPosition(const VimbleBlock* block, float cell, float pivotOffset);

}  // namespace BlockPlacement
}  // namespace VimbleMapEditor::Core
