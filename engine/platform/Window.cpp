#include "engine/platform/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/UserFiles.h"
#include "engine/render/gl/GlFunctions.h"

namespace engine::platform {
namespace {

// A software renderer (Mesa's llvmpipe) allocates and frees large vertex buffers inside every draw
// call. With glibc's adaptive thresholds the freed memory went back to the system and was faulted in
// again each frame, which cost over a third of a frame with 16,000 cubes. Keeping it in the heap
// costs only the memory the driver uses anyway.
void KeepLargeAllocationsInTheHeap() {
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        return true;
    }();
    (void)done;
#endif
}

}  // namespace

Window::~Window() {
    Close();
}

bool Window::Open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + SDL_GetError();
        Close();
        return false;
    };
    if (isOpen()) Close();
    KeepLargeAllocationsInTheHeap();
    // An explicit SDL_VIDEODRIVER (x11 under Xvfb, say) wins over the offscreen default.
    if (options.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video initialisation failed");
    ownsSdlVideo_ = true;
    // Controllers are optional: a machine without the subsystem still gets a window.
    if (!options.offscreen && SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

        // A browser offers WebGL 2, which is OpenGL ES 3.0.
#if defined(__EMSCRIPTEN__)
    gles_ = true;
#else
    gles_ = options.gles;
#endif
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) return fail("cannot open a window");
    context_ = SDL_GL_CreateContext(window_);
    if (!context_)
        return fail(gles_ ? "cannot make an OpenGL ES 3.0 context" : "cannot make an OpenGL 3.3 context");
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    std::string missing;
    if (!render::gl::Load(&SDL_GL_GetProcAddress, &missing)) {
        if (error) *error = "the OpenGL context lacks " + missing;
        Close();
        return false;
    }
    quit_ = false;
    RefreshSize();
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        OpenController(i);
    return true;
}

void Window::Close() {
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (ownsSdlVideo_) {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsSdlVideo_ = false;
    }
}

void Window::Resize(int width, int height) {
    if (!window_) return;
    SDL_SetWindowSize(window_, width, height);
    RefreshSize();
}

void Window::RefreshSize() {
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    Screen::SetSize(width_, height_);
}

void Window::OpenController(int deviceIndex) {
    if (controller_ || !SDL_WasInit(SDL_INIT_GAMECONTROLLER) || !SDL_IsGameController(deviceIndex)) return;
    controller_ = SDL_GameControllerOpen(deviceIndex);
    if (controller_) Input::FeedGamepadConnected(true);
}

bool Window::PollEvents() {
    Input::BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (eventListener) eventListener(e);
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED)
                    RefreshSize();
                break;
            case SDL_CONTROLLERDEVICEADDED:
                OpenController(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (controller_ && SDL_GameControllerGetJoystick(controller_) &&
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == e.cdevice.which) {
                    SDL_GameControllerClose(controller_);
                    controller_ = nullptr;
                    Input::FeedGamepadConnected(false);
                }
                break;
            case SDL_DROPFILE:
                // A file dropped on the window: handed to the program (UserFiles). SDL allocated
                // the name.
                if (e.drop.file) {
                    HandIn(e.drop.file);
                    SDL_free(e.drop.file);
                    e.drop.file = nullptr;
                }
                break;
            default:
                break;
        }
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SdlInput::Feed(e, ww, wh, width_, height_);
    }
    return !quit_;
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::PostQuit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

}  // namespace engine::platform
