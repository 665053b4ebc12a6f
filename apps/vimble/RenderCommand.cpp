/*
 * Draws a map into a PNG without showing a window. Run checks the output, registers the scene
 * types and creates a RenderRun, which loads and frames the map in its constructor; Open then sets
 * up the window loop, and the driver takes the run over. A render hook copies the drawing figures,
 * and Shutdown passes them to the report once the loop has finished without an error.
 */
#include "RenderCommand.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "MapScene.h"
#include "OutputFile.h"
#include "apps/common/CommandLine.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Engine.h"
#include "engine/input/Screen.h"
#include "engine/platform/FrameApp.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/gl/Renderer.h"

namespace {

// The names must match those the --camera option accepts, because Run looks them up with at, which
// throws for an unknown one.
const std::map<std::string, MapScene::View> kViews = {
    {"iso", MapScene::View::Iso}, {"top", MapScene::View::Top}, {"front", MapScene::View::Front}};

// The map built into a scene of its own and drawn once offscreen, with the renderer's figures of that
// frame.
class RenderRun final : public engine::platform::FrameApp {
  public:
    RenderRun(engine::content::AssetStore& store, const std::string& map, const std::string& palette,
              MapScene::View view, int width, int height) {
        engine::Screen::SetSize(width, height);
        // Release mode: the finished look, with adaptive blocks choosing their variants; objects only
        // for the blocks that can show a face.
        scene_ = std::make_unique<MapScene>(engine_, store, map, palette,
                                            VimbleMapEditor::Core::VimbleRendererMode::Release,
                                            MapScene::Build::Picture);
        // Divided as floats: in whole numbers 1920 / 1080 would give an aspect of 1.
        scene_->Frame(view, float(width) / float(height));
    }
    void Open(const engine::platform::WindowOptions& options) {
        loop_ = std::make_unique<engine::platform::WindowLoop>(engine_, options);
        loop_->Open([this](engine::platform::Window&, engine::render::Renderer& r) {
            // Takes a copy, so the figures can still be read after the loop has finished. The hook
            // keeps this and r, so both must remain in place while frames are drawn.
            engine_.renderHooks.push_back([this, &r](engine::Scene&) { stats_ = r.stats(); });
        });
    }
    const MapScene& scene() const { return *scene_; }
    const engine::render::RenderStats& stats() const { return stats_; }

    bool Frame() override { return loop_->Frame(); }
    Clock::time_point NextFrameDue() const override { return loop_->NextFrameDue(); }
    // The report runs only after Finish has given a good result, so no summary claims a picture
    // that was not written.
    int Shutdown() override {
        const engine::platform::RunResult& result = loop_->Finish();
        if (!result.ok()) {
            std::fprintf(stderr, "vimble: %s\n", result.error.c_str());  // a write error names the file
            return 1;
        }
        if (report) report(*this);
        return 0;
    }
    std::function<void(const RenderRun&)> report;

  private:
    // Declared before the scene and the loop, which are both built on it: members are destroyed in
    // reverse order, so the engine goes last.
    engine::Engine engine_;
    std::unique_ptr<MapScene> scene_;
    engine::render::RenderStats stats_;
    std::unique_ptr<engine::platform::WindowLoop> loop_;
};

}  // namespace

RenderCommand::RenderCommand(CLI::App& app) {
    command_ = app.add_subcommand("render", "Draw a map offscreen into a PNG, framed whole");
    command_->add_option("map", map_, "Map file (JSON or .vmap)")->required()->check(CLI::ExistingFile);
    command_->add_option("--palette", palette_,
                         "Palette: a content path or a file (default: the default palette)");
    command_->add_option("-o,--output", output_, "PNG file to write")
        ->required()
        ->check(CommandLine::PictureFile());
    command_->add_option("--width", width_, "Picture width in pixels")->check(CLI::Range(16, 8192));
    command_->add_option("--height", height_, "Picture height in pixels")->check(CLI::Range(16, 8192));
    command_->add_option("--camera", camera_, "Where the camera looks from")
        ->check(CLI::IsMember({"iso", "top", "front"}));
}

int RenderCommand::Run(engine::content::AssetStore& store) const {
    OutputFile::Check(output_);  // a bad output fails before a big map loads
    // Comes before the RenderRun, whose constructor already loads the map and creates scene
    // objects.
    VimbleMapEditor::Core::RegisterVimbleSceneTypes();
    auto run = std::make_unique<RenderRun>(store, map_, palette_, kViews.at(camera_), width_, height_);

    engine::platform::WindowOptions options;
    options.title = "vimble render";
    options.width = width_;
    options.height = height_;
    options.offscreen = true;
    options.frames = 1;
    options.fixedFrameTime = 1.0f / 60.0f;
    options.screenshotFile = output_;
    run->Open(options);
    // Set before the driver starts, as Shutdown skips an empty report. It reads this command's
    // fields through this, so the command must outlive the run.
    run->report = [this](const RenderRun& r) {
        const engine::render::RenderStats& stats = r.stats();
        std::printf(
            "%s: \"%s\", %d blocks, %d x %d from %s; %zu faces and %zu whole meshes drawn in %d calls\n",
            output_.c_str(), r.scene().map().name.c_str(), r.scene().map().GetBlockCount(), width_, height_,
            camera_.c_str(), stats.facesDrawn, stats.instancesDrawn, stats.drawCalls);
    };
    // The run is moved into the driver, so run is null from here on.
    return engine::platform::RunDriver(std::move(run));
}
