#pragma once
// Reading back what was drawn. Call before the buffers are swapped: afterwards the back buffer's
// contents are undefined.

#include "engine/render/Image.h"

namespace engine::render {

class Screenshot {
  public:
    // The current framebuffer's colour, `width` × `height` from the bottom left, made opaque.
    static Image Capture(int width, int height);
};

}  // namespace engine::render
