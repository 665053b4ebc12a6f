#pragma once
// One offscreen window for a whole benchmark program. The driver keeps a context's state, so making
// it once keeps every case's figures free of start-up costs.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/Window.h"
#include "engine/render/gl/Renderer.h"

namespace bench {

inline constexpr int kWindowWidth = 960, kWindowHeight = 540;

// The window, opened on the first call; null, with the reason in `error`, when it cannot be opened
// (tried once).
inline engine::platform::Window* OffscreenWindow(std::string* error = nullptr) {
    static std::unique_ptr<engine::platform::Window> window;
    static std::string openError;
    if (!window && openError.empty()) {
        auto w = std::make_unique<engine::platform::Window>();
        engine::platform::WindowOptions o;
        o.offscreen = true;
        o.width = kWindowWidth;
        o.height = kWindowHeight;
        if (w->Open(o, &openError)) window = std::move(w);
    }
    if (error) *error = openError;
    return window.get();
}

// The window; a program that cannot open one says why and exits with 1.
inline engine::platform::Window& OffscreenWindowOrExit(const char* program) {
    std::string error;
    engine::platform::Window* window = OffscreenWindow(&error);
    if (!window) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        std::exit(1);
    }
    return *window;
}

// A renderer in the window's context; a program whose context cannot build one says why and exits
// with 1.
inline std::unique_ptr<engine::render::Renderer> RendererOrExit(
    const char* program, engine::render::RendererOptions options = {}) {
    std::string error;
    auto renderer = engine::render::Renderer::Create(options, &error);
    if (!renderer) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        std::exit(1);
    }
    return renderer;
}

}  // namespace bench
