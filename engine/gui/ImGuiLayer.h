#pragma once
// Dear ImGui on an SDL2 window with an OpenGL context: the library's own SDL2 and OpenGL 3
// backends, used as they are, and the GUI's fonts. Made once per window.

#include <string>

struct ImFont;
struct ImGuiContext;
struct SDL_Window;
union SDL_Event;

namespace engine::gui {

class ImGuiLayer {
  public:
    static constexpr float kSmallFontSize = 18.0f;
    static constexpr float kLargeFontSize = 48.0f;

    ImGuiLayer() = default;
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // `gles`: the context is OpenGL ES 3.0. False (with the reason in `error`) on failure.
    bool Init(SDL_Window* window, void* glContext, bool gles, std::string* error = nullptr);
    void Shutdown();
    bool ready() const { return context_ != nullptr; }

    void ProcessEvent(const SDL_Event& event);
    void NewFrame();
    // Ends the ImGui frame and draws it into the current framebuffer.
    void Render();

    ImFont* smallFont() const { return small_; }
    ImFont* largeFont() const { return large_; }
    // The font file in use, or empty when ImGui's built-in font stands in.
    const std::string& fontFile() const { return fontFile_; }

    // FB_FONT_FILE if set, else DejaVu Sans from the system's fonts; empty when none exists.
    static std::string DefaultFontFile();

  private:
    ImGuiContext* context_ = nullptr;
    ImFont* small_ = nullptr;
    ImFont* large_ = nullptr;
    std::string fontFile_;
    bool backendsUp_ = false;
};

}  // namespace engine::gui
