#pragma once
// A picture for the GUI's draw lists: RGBA pixels, top row first, with straight (not premultiplied)
// alpha. The copy on the graphics card is made the first time the picture is drawn inside a GUI frame,
// where the window's context is current, and made again after the GUI layer restarted on a new
// context. Without a drawing backend (headless runs, tests) only the pixels exist.

#include <cstdint>
#include <vector>

namespace engine::gui {

class GuiTexture {
  public:
    GuiTexture(int width, int height, std::vector<std::uint8_t> rgba);
    ~GuiTexture();
    GuiTexture(const GuiTexture&) = delete;
    GuiTexture& operator=(const GuiTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // The handle ImGui draws with, uploading first when needed; null when no context can take it.
    void* DrawHandle();

    // Called by ImGuiLayer whenever the context it draws into comes or goes: copies made for an
    // earlier context are not used again (they went with it).
    static void ContextChanged();

  private:
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    unsigned name_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace engine::gui
