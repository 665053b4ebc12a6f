/*
 * Shows a map in a window, or offscreen for a fixed number of frames, and turns the outcome into
 * an exit status. The command's options are parsed into its members, and Run copies them into a
 * ViewRun and the window options. ViewRun builds the scene, camera controls and overlay in its
 * constructor, before there is a window; Open then makes the loop that draws them. From there the
 * driver owns the ViewRun and works it through Frame, NextFrameDue and Shutdown, which rely on
 * that loop.
 */
#include "ViewCommand.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>

#include "MapScene.h"
#include "MapViewOverlay.h"
#include "apps/common/CommandLine.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/platform/FrameApp.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/OrbitCamera.h"

using VimbleMapEditor::Core::VimbleRendererMode;

namespace {

// The map in a window with the orbiting camera and the overlay, until the window is closed or the
// frames asked for have run.
class ViewRun final : public engine::platform::FrameApp {
  public:
    ViewRun(engine::content::AssetStore& store, const std::string& map, const std::string& palette,
            bool develop, int width, int height);
    // Must come before Frame, NextFrameDue and Shutdown: loop_ is null until then.
    void Open(const engine::platform::WindowOptions& options);

    bool Frame() override { return loop_->Frame(); }
    Clock::time_point NextFrameDue() const override { return loop_->NextFrameDue(); }
    int Shutdown() override;

  private:
    // Declared first so that it is destroyed last, after the loop and the scene that are built on
    // it.
    engine::Engine engine_;
    std::unique_ptr<MapScene> scene_;
    // Not owned: the component belongs to an object in the engine's scene.
    MapViewOverlay* overlay_ = nullptr;
    std::string screenshotFile_;
    std::unique_ptr<engine::platform::WindowLoop> loop_;
};

ViewRun::ViewRun(engine::content::AssetStore& store, const std::string& map, const std::string& palette,
                 bool develop, int width, int height) {
    // Set before the first framing below, which takes its aspect ratio from the screen size.
    engine::Screen::SetSize(width, height);
    scene_ = std::make_unique<MapScene>(engine_, store, map, palette,
                                        develop ? VimbleRendererMode::Develop : VimbleRendererMode::Release);
    const MapScene& scene = *scene_;
    // A left drag or the arrow keys / WASD turn, a right or middle drag (or a shift + left drag) moves the
    // target across the view, the wheel and Q / E zoom, R frames the whole map again.
    auto* orbit = scene.camera().object().AddComponent<engine::render::OrbitCamera>();
    orbit->bindings.turnButton = 0;
    // A bit mask, unlike turnButton, which is an index: bits 1 and 2 give 6.
    orbit->bindings.panButtons = 1u << 1 | 1u << 2;
    orbit->bindings.shiftPans = true;
    orbit->view.minDistance = 0.5f;
    orbit->view.maxDistance = 100000;
    // Reads the screen size at each call, so a later reset fits the shape the window has then. The
    // casts matter: 960 / 540 in integers would be 1, not about 1.78.
    orbit->reset = [&scene](engine::render::OrbitView& v) {
        const engine::Vector2 angles = MapScene::ViewAngles(MapScene::View::Iso);
        v.yaw = angles.x;
        v.pitch = angles.y;
        const MapScene::Framing f =
            scene.Fit(angles, float(engine::Screen::width()) / float(engine::Screen::height()));
        v.target = f.target;
        v.distance = f.distance;
    };
    orbit->reset(orbit->view);
    orbit->Apply();
    // Needs the distance that the reset above has just set. A distance of 50 gives 400, raised to
    // 1000; one of 300 gives 2400.
    scene.camera().farClipPlane = std::max(1000.0f, orbit->view.distance * 8);
    overlay_ = engine_.scene().CreateObject("Overlay")->AddComponent<MapViewOverlay>();
    overlay_->title =
        fmt::format("{}: {} blocks, {}", map, scene.map().GetBlockCount(), develop ? "develop" : "release");
}

void ViewRun::Open(const engine::platform::WindowOptions& options) {
    screenshotFile_ = options.screenshotFile;
    loop_ = std::make_unique<engine::platform::WindowLoop>(engine_, options);
    // The overlay was made before there was a renderer, so it gets its pointer here.
    loop_->Open([this](engine::platform::Window&, engine::render::Renderer& r) { overlay_->renderer = &r; });
}

int ViewRun::Shutdown() {
    // An error returns before the "wrote" line, so a failed run reports no picture.
    const engine::platform::RunResult& result = loop_->Finish();
    if (!result.ok()) {
        std::fprintf(stderr, "vimble: %s\n", result.error.c_str());
        return 1;
    }
    if (result.screenshotWritten) std::printf("wrote %s\n", screenshotFile_.c_str());
    return 0;
}

}  // namespace

// CLI11 keeps references to the members bound here, so this object must stay in place until
// parsing is over.
ViewCommand::ViewCommand(CLI::App& app) {
    command_ = app.add_subcommand("view", "Look at a map in a window: orbit, pan and zoom");
    command_->add_option("map", map_, "Map file (JSON or .vmap)")->required()->check(CLI::ExistingFile);
    command_->add_option("--palette", palette_,
                         "Palette: a content path or a file (default: the default palette)");
    command_->add_flag("--develop", develop_, "Build the map in the renderer's editing mode");
    command_->add_flag("--offscreen", offscreen_, "Draw without a display (SDL's offscreen driver)");
    command_->add_option("--frames", frames_, "Stop after N frames (default: run until closed)");
    command_->add_option("--screenshot", screenshot_, "Write a PNG of the last frame")
        ->check(CommandLine::PictureFile());
    // The lower limits also keep the height above zero, since the first framing divides by it.
    command_->add_option("--width", width_, "Window width in pixels")->check(CLI::Range(16, 8192));
    command_->add_option("--height", height_, "Window height in pixels")->check(CLI::Range(16, 8192));
}

int ViewCommand::Run(engine::content::AssetStore& store) const {
    VimbleMapEditor::Core::RegisterVimbleSceneTypes();
    auto run = std::make_unique<ViewRun>(store, map_, palette_, develop_, width_, height_);

    engine::platform::WindowOptions options;
    options.title = "vimble view " + map_;
    options.width = width_;
    options.height = height_;
    options.offscreen = offscreen_;
    options.frames = frames_;
    options.screenshotFile = screenshot_;
    // Offscreen there is no window for a user to close, so a count of zero or less becomes 3; in a
    // window it stays as given.
    if (offscreen_ && options.frames <= 0) options.frames = 3;
    // A fixed step makes the time shown independent of drawing speed: 3 frames are always 0.05
    // seconds.
    if (offscreen_) options.fixedFrameTime = 1.0f / 60.0f;
    run->Open(options);
    return engine::platform::RunDriver(std::move(run));
}
