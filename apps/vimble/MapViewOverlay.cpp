/*
 * Draws the title, joined by frame rate and drawing figures when a renderer is set, above a fixed
 * line of control help.
 */
#include "MapViewOverlay.h"

#include <fmt/format.h>

#include "engine/core/Time.h"
#include "engine/gui/Gui.h"
#include "engine/render/gl/Renderer.h"

void MapViewOverlay::OnGui() {
    std::string line = title;
    if (renderer) {
        const auto& s = renderer->stats();
        // A frame time of zero shows 0 fps rather than dividing by it; 0.02 s shows 50.
        const float dt = engine::Time::unscaledFrameSeconds();
        line += fmt::format("   {:.0f} fps, {} faces and {} meshes in {} calls", dt > 0 ? 1.0f / dt : 0.0f,
                            s.facesDrawn, s.instancesDrawn, s.drawCalls);
    }
    engine::gui::Label({10, 6, 940, 22}, line);
    engine::gui::Label({10, 28, 940, 22},
                       "drag: turn   right drag: move   wheel or Q / E: zoom   R: whole map");
}
