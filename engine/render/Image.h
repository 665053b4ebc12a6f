#pragma once
// An 8-bit RGBA picture, rows from the top down (the order image files use).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::render {

class Image {
  public:
    using Pixel = std::array<uint8_t, 4>;

    Image() = default;
    Image(int width, int height)
        : width_(width), height_(height), rgba_(static_cast<size_t>(width * height) * 4) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return rgba_.empty(); }
    std::vector<uint8_t>& data() { return rgba_; }
    const std::vector<uint8_t>& data() const { return rgba_; }

    // (x, y) from the top left; outside the picture a transparent black pixel.
    Pixel At(int x, int y) const;
    // (x, y) from the bottom left, the way screen points count.
    Pixel AtScreen(int x, int y) const { return At(x, height_ - 1 - y); }

    // Writes a PNG through DurableFile (the earlier file kept when the write fails); false, with the
    // reason naming the file in `error`, when it cannot be written.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;

  private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgba_;
};

}  // namespace engine::render
