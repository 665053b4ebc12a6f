#pragma once
// A window with an OpenGL context on SDL2. Opening it loads the GL entry points; its events feed
// engine::Input (and a listener, which the GUI uses) and keep Screen's size up to date. SDL's types
// are only named here, so that what includes this needs no SDL headers.

#include <functional>
#include <string>

#include "engine/platform/WindowOptions.h"

struct SDL_Window;
struct _SDL_GameController;
union SDL_Event;

namespace engine::platform {

class Window {
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False (with the reason in `error`) when SDL, the window or the context cannot be made.
    bool Open(const WindowOptions& options, std::string* error = nullptr);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    // The size of the drawable area in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    void Resize(int width, int height);
    bool gles() const { return gles_; }

    // Handles every pending event; false once the user asked to quit.
    bool PollEvents();
    void Swap();
    // Asks to quit as closing the window does: the next PollEvents returns false.
    static void PostQuit();

    // Called with every event before the window handles it.
    std::function<void(const SDL_Event&)> eventListener;

    SDL_Window* handle() const { return window_; }
    void* glContext() const { return context_; }

  private:
    void RefreshSize();
    void OpenController(int deviceIndex);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    _SDL_GameController* controller_ = nullptr;
    int width_ = 0, height_ = 0;
    bool gles_ = false;
    bool quit_ = false;
    bool ownsSdlVideo_ = false;
};

}  // namespace engine::platform
