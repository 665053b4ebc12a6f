#include "GridPicker.h"

#include <cmath>
#include <limits>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

namespace vimble::studio {

using VimbleMapEditor::Core::Vector3Int;

std::optional<GridHit> GridPicker::Pick(VimbleMapEditor::Core::VimbleRenderer& renderer,
                                        const engine::render::Camera& camera,
                                        const engine::Vector2& screenPoint) {
    const engine::Vector3 nearWorld =
        camera.ScreenToWorld({screenPoint.x, screenPoint.y, camera.nearClipPlane});
    const engine::Vector3 farWorld =
        camera.ScreenToWorld({screenPoint.x, screenPoint.y, camera.farClipPlane});
    const engine::Transform& root = renderer.transform();
    const float cell = renderer.CellSize();
    const engine::Vector3 a = root.ToLocalPoint(nearWorld) / cell, b = root.ToLocalPoint(farWorld) / cell;
    return Walk(renderer, a, b - a);
}

// Cell i spans [i − 0.5, i + 0.5) on each axis (its centre is at i cells), so the walk runs on the
// grid shifted by half a cell.
std::optional<GridHit> GridPicker::Walk(VimbleMapEditor::Core::VimbleRenderer& renderer,
                                        engine::Vector3 origin, engine::Vector3 direction) {
    const float length = glm::length(direction);
    if (!(length > 0)) return std::nullopt;
    direction /= length;

    // Only the map's box (one cell larger) can hold blocks: start where the ray enters it.
    engine::Vector3 lo(-0.5f), hi(0.5f);
    if (const auto* map = renderer.Map()) {
        const auto bounds = map->GetMapBounds(1.0f);
        lo = bounds.min() - 1.0f;
        hi = bounds.max() + 1.0f;
    }
    float enter = 0, leave = length;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(direction[axis]) < 1e-12f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) enter = leave + 1;
            continue;
        }
        float t0 = (lo[axis] - origin[axis]) / direction[axis],
              t1 = (hi[axis] - origin[axis]) / direction[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }

    if (enter <= leave) {
        const engine::Vector3 start = origin + direction * enter + 0.5f;  // on the shifted grid
        Vector3Int cell(static_cast<int>(std::floor(start.x)), static_cast<int>(std::floor(start.y)),
                        static_cast<int>(std::floor(start.z)));
        Vector3Int step(0), previous = cell;
        engine::Vector3 next(0), delta(0);
        for (int axis = 0; axis < 3; ++axis) {
            const float d = direction[axis];
            step[axis] = d > 0 ? 1 : d < 0 ? -1 : 0;
            delta[axis] = d != 0 ? std::fabs(1.0f / d) : std::numeric_limits<float>::infinity();
            const float boundary = d > 0 ? std::floor(start[axis]) + 1 : std::floor(start[axis]);
            next[axis] = d != 0 ? (boundary - start[axis]) / d : std::numeric_limits<float>::infinity();
        }
        float travelled = enter;
        for (int i = 0; i < MAX_CELLS && travelled <= leave; ++i) {
            if (cell.y >= 0) {
                const auto found = renderer.GetBlockIndex(cell, -1, true);
                if (found.found()) return GridHit{found, cell, previous};
            }
            previous = cell;
            const int axis = next.x < next.y ? (next.x < next.z ? 0 : 2) : (next.y < next.z ? 1 : 2);
            travelled = enter + next[axis];
            cell[axis] += step[axis];
            next[axis] += delta[axis];
        }
    }

    // The ground: the plane under height 0, met from above, near the map (a map can grow by a few
    // cells at a time; a ray that meets the ground far away means nothing there).
    if (direction.y < 0 && origin.y > -0.5f) {
        const float t = (-0.5f - origin.y) / direction.y;
        const engine::Vector3 p = origin + direction * t;
        const Vector3Int ground(static_cast<int>(std::floor(p.x + 0.5f)), 0,
                                static_cast<int>(std::floor(p.z + 0.5f)));
        const float margin = GROUND_MARGIN - 1;  // the box above is already one cell larger
        if (p.x >= lo.x - margin && p.x <= hi.x + margin && p.z >= lo.z - margin && p.z <= hi.z + margin)
            return GridHit{{}, ground, ground};
    }
    return std::nullopt;
}

}  // namespace vimble::studio
