#pragma once
// A small scene made in code: every primitive mesh, a flame and a water spray, a light and a
// camera. The viewer shows it when it is given no file.

#include <memory>

#include "engine/core/Engine.h"

namespace viewer {

std::unique_ptr<engine::Scene> BuildDemoScene(engine::Engine& engine);

}  // namespace viewer
