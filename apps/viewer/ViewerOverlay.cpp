/*
 * Writes the title and, once a renderer is set, the scene's object count and that renderer's draw
 * counters across the top of the window, filling each line with as many parts as its measured
 * width allows.
 */
#include "ViewerOverlay.h"

#include <fmt/format.h>

#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gui/DrawSurface.h"
#include "engine/gui/Gui.h"
#include "engine/input/Screen.h"
#include "engine/render/gl/Renderer.h"

namespace viewer {

void ViewerOverlay::OnGui() {
    std::vector<std::string> parts{title};
    if (renderer) {
        const auto& s = renderer->stats();
        parts.push_back(fmt::format("{} objects", scene().objectCount()));
        parts.push_back(fmt::format("{} drawn", s.instancesDrawn));
        parts.push_back(fmt::format("{} culled", s.objectsCulled));
        parts.push_back(fmt::format("{} draw calls", s.drawCalls));
        parts.push_back(fmt::format("{} particles", s.particlesDrawn));
    }
    // At the top, between the corners where the screens' top bar keeps the level and the money, on as
    // many lines as that room needs (an upright window is narrow).
    constexpr float kCorner = 160, kLineHeight = 20;
    const float width = static_cast<float>(engine::Screen::width());
    // From 480 pixels up both corners stay clear: 480 leaves 160 for text. Below that the margins
    // shrink to 10, so 479 leaves 459.
    const float left = width >= 3 * kCorner ? kCorner : 10;
    const float room = width - 2 * left;
    const engine::gui::DrawSurface& surface = engine::gui::DrawSurface::Current();
    std::vector<std::string> lines;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string joined =
            lines.empty() ? parts[i] : lines.back() + (i == 1 ? "   " : ", ") + parts[i];
        // The first part is taken without measuring, and a part that does not fit opens a new
        // line, so one wider than the room still gets a line of its own.
        if (!lines.empty() && surface.MeasureText(joined, engine::gui::kFontSize).x <= room)
            lines.back() = joined;
        else
            lines.push_back(parts[i]);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        engine::gui::Label({left, 6 + kLineHeight * static_cast<float>(i), room, kLineHeight}, lines[i]);
}

}  // namespace viewer
