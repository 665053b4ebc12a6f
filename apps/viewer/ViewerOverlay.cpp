#include "ViewerOverlay.h"

#include <fmt/format.h>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gui/Gui.h"
#include "engine/render/gl/Renderer.h"

namespace viewer {

void ViewerOverlay::OnGui() {
    std::string line = title;
    if (renderer) {
        const auto& s = renderer->stats();
        line += fmt::format("   {} objects, {} drawn, {} culled, {} draw calls, {} particles",
                            scene().objectCount(), s.instancesDrawn, s.objectsCulled, s.drawCalls,
                            s.particlesDrawn);
    }
    engine::gui::Label({10, 6, 900, 22}, line);
}

}  // namespace viewer
