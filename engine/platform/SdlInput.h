#pragma once
// Translates SDL events into engine::Input calls. Pointer positions are turned from SDL's top-left
// window coordinates into bottom-left screen pixels, scaled from window units to drawable pixels.

#include <SDL2/SDL_events.h>

#include "engine/input/InputKey.h"

namespace engine::platform {

class SdlInput {
  public:
    // `windowWidth/Height` in SDL window units, `pixelWidth/Height` the drawable size. Returns true
    // when the event was an input event.
    static bool Feed(const SDL_Event& event, int windowWidth, int windowHeight, int pixelWidth,
                     int pixelHeight);
    // By physical key position, so that WASD stays where it is on every keyboard layout.
    static InputKey KeyFromScancode(SDL_Scancode code);
};

}  // namespace engine::platform
