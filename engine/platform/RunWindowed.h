#pragma once
// A whole window run at once, for tools and tests on the desktop: a WindowLoop driven to its end by
// the desktop driver, returning when the run is over.
//
//   engine::platform::WindowOptions options;
//   options.offscreen = true;
//   options.frames = 120;
//   options.screenshotFile = "shot.png";
//   const engine::platform::RunResult result = engine::platform::RunWindowed(engine, options);

#include "engine/platform/WindowLoop.h"

namespace engine::platform {

RunResult RunWindowed(Engine& engine, const WindowOptions& options, const WindowReadyFn& ready = {});

}  // namespace engine::platform
