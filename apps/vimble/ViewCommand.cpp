#include "ViewCommand.h"

#include <fmt/format.h>

#include <cstdio>

#include "MapScene.h"
#include "MapViewCamera.h"
#include "MapViewOverlay.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/VimbleRenderer.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/RunWindowed.h"

using VimbleMapEditor::Core::VimbleRendererMode;

ViewCommand::ViewCommand(CLI::App& app) {
    command_ = app.add_subcommand("view", "Look at a map in a window: orbit, pan and zoom");
    command_->add_option("map", map_, "Map file (JSON or .vmap)")->required()->check(CLI::ExistingFile);
    command_->add_option("--palette", palette_,
                         "Palette: a content path or a file (default: the default palette)");
    command_->add_flag("--develop", develop_, "Build the map in the renderer's editing mode");
    command_->add_flag("--offscreen", offscreen_, "Draw without a display (SDL's offscreen driver)");
    command_->add_option("--frames", frames_, "Stop after N frames (default: run until closed)");
    command_->add_option("--screenshot", screenshot_, "Write a PNG of the last frame");
    command_->add_option("--width", width_, "Window width in pixels")->check(CLI::Range(16, 8192));
    command_->add_option("--height", height_, "Window height in pixels")->check(CLI::Range(16, 8192));
}

int ViewCommand::Run(engine::content::AssetStore& store) const {
    VimbleMapEditor::Core::RegisterVimbleSceneTypes();
    engine::Engine engine;
    engine::Screen::SetSize(width_, height_);
    const MapScene scene(engine, store, map_, palette_,
                         develop_ ? VimbleRendererMode::Develop : VimbleRendererMode::Release);

    auto* orbit = scene.camera().object().AddComponent<MapViewCamera>();
    orbit->reset = [&scene](MapViewCamera& c) {
        const engine::Vector2 angles = MapScene::ViewAngles(MapScene::View::Iso);
        c.yaw = angles.x;
        c.pitch = angles.y;
        const MapScene::Framing f =
            scene.Fit(angles, float(engine::Screen::width()) / float(engine::Screen::height()));
        c.target = f.target;
        c.distance = f.distance;
    };
    orbit->reset(*orbit);
    orbit->Apply();
    scene.camera().farClipPlane = std::max(1000.0f, orbit->distance * 8);
    auto* overlay = engine.scene().CreateObject("Overlay")->AddComponent<MapViewOverlay>();
    overlay->title =
        fmt::format("{}: {} blocks, {}", map_, scene.map().GetBlockCount(), develop_ ? "develop" : "release");

    engine::render::WindowOptions options;
    options.title = "vimble view " + map_;
    options.width = width_;
    options.height = height_;
    options.offscreen = offscreen_;
    options.frames = frames_;
    options.screenshotFile = screenshot_;
    if (offscreen_ && options.frames <= 0) options.frames = 3;
    if (offscreen_) options.fixedFrameTime = 1.0f / 60.0f;
    const engine::render::RunResult result = engine::render::RunWindowed(
        engine, options,
        [&](engine::render::Window&, engine::render::Renderer& r) { overlay->renderer = &r; });
    if (!result.ok()) {
        std::fprintf(stderr, "vimble: %s\n", result.error.c_str());
        return 1;
    }
    if (result.screenshotWritten) std::printf("wrote %s\n", screenshot_.c_str());
    return 0;
}
