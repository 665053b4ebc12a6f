#include "engine/render/Image.h"

#include <stb_image_write.h>

#include <string>

#include "engine/core/DurableFile.h"

namespace engine::render {

Image::Pixel Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {rgba_[i], rgba_[i + 1], rgba_[i + 2], rgba_[i + 3]};
}

bool Image::WritePng(const std::string& path, std::string* error) const {
    if (empty()) {
        if (error) *error = "the picture is empty";
        return false;
    }
    // Encoded in memory and written like every other file the programs keep: a picture cut short
    // never replaces an earlier one, and a FIFO or folder at the path is refused.
    std::string png;
    const auto append = [](void* context, void* bytes, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(bytes),
                                                   static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width_, height_, 4, rgba_.data(), width_ * 4)) {
        if (error) *error = path + ": the picture could not be encoded";
        return false;
    }
    return DurableFile::Write(path, png, DurableFile::kDefaultMode, error);
}

}  // namespace engine::render
