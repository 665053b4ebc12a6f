#pragma once
// A fixture for suites that draw: one small offscreen window and renderer for the whole suite (the
// driver keeps a context's state, so making them once keeps each test quick); each test makes its
// own scene. Every test starts at the window's size with the renderer's default options.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/gl/Renderer.h"
#include "tests/engine/render/GlTestSupport.h"

namespace testing_support {

template <int Width, int Height>
class OffscreenDrawingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        UseOffscreenVideo();
        window = std::make_unique<engine::platform::Window>();
        engine::platform::WindowOptions o;
        o.width = Width;
        o.height = Height;
        std::string error;
        ASSERT_TRUE(window->Open(o, &error)) << error;
        renderer = engine::render::Renderer::Create({}, &error);
        ASSERT_TRUE(renderer) << error;
    }
    static void TearDownTestSuite() {
        renderer.reset();
        window.reset();
    }
    void SetUp() override {
        ASSERT_NE(renderer, nullptr);
        engine::Screen::SetSize(Width, Height);
        renderer->options = {};
    }

    static inline std::unique_ptr<engine::platform::Window> window;
    static inline std::unique_ptr<engine::render::Renderer> renderer;
};

}  // namespace testing_support
