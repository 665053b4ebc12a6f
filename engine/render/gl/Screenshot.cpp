#include "engine/render/gl/Screenshot.h"

#include <cstring>

#include "engine/render/gl/GlFunctions.h"

namespace engine::render {

Image Screenshot::Capture(int width, int height) {
    Image image(width, height);
    if (width <= 0 || height <= 0 || !gl::Loaded()) return image;
    std::vector<uint8_t> rows(image.data().size());
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL counts rows from the bottom; pictures from the top.
    const size_t stride = static_cast<size_t>(width) * 4;
    auto& out = image.data();
    for (int y = 0; y < height; ++y)
        std::memcpy(&out[static_cast<size_t>(height - 1 - y) * stride],
                    &rows[static_cast<size_t>(y) * stride], stride);
    // Blending leaves partial alpha in the framebuffer; the screen shows it opaque.
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return image;
}

}  // namespace engine::render
