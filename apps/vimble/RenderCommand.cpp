#include "RenderCommand.h"

#include <cstdio>
#include <map>

#include "MapScene.h"
#include "OutputFile.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/VimbleRenderer.h"
#include "engine/core/Engine.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/render/RunWindowed.h"

namespace {

const std::map<std::string, MapScene::View> kViews = {
    {"iso", MapScene::View::Iso}, {"top", MapScene::View::Top}, {"front", MapScene::View::Front}};

}  // namespace

RenderCommand::RenderCommand(CLI::App& app) {
    command_ = app.add_subcommand("render", "Draw a map offscreen into a PNG, framed whole");
    command_->add_option("map", map_, "Map file (JSON or .vmap)")->required()->check(CLI::ExistingFile);
    command_->add_option("--palette", palette_,
                         "Palette: a content path or a file (default: the default palette)");
    command_->add_option("-o,--output", output_, "PNG file to write")
        ->required()
        ->check([](const std::string& value) -> std::string {
            return value == "-" ? "a picture is written to a file: name a PNG file, not - (standard output)"
                                : "";
        });
    command_->add_option("--width", width_, "Picture width in pixels")->check(CLI::Range(16, 8192));
    command_->add_option("--height", height_, "Picture height in pixels")->check(CLI::Range(16, 8192));
    command_->add_option("--camera", camera_, "Where the camera looks from")
        ->check(CLI::IsMember({"iso", "top", "front"}));
}

int RenderCommand::Run(engine::content::AssetStore& store) const {
    OutputFile::Check(output_);  // a bad output fails before a big map loads
    VimbleMapEditor::Core::RegisterVimbleSceneTypes();
    engine::Engine engine;
    engine::Screen::SetSize(width_, height_);
    // Release mode: the finished look, with adaptive blocks choosing their variants.
    const MapScene scene(engine, store, map_, palette_, VimbleMapEditor::Core::VimbleRendererMode::Release);
    scene.Frame(kViews.at(camera_), float(width_) / float(height_));

    engine::render::WindowOptions options;
    options.title = "vimble render";
    options.width = width_;
    options.height = height_;
    options.offscreen = true;
    options.frames = 1;
    options.fixedFrameTime = 1.0f / 60.0f;
    options.screenshotFile = output_;
    engine::render::RenderStats stats;
    const engine::render::RunResult result = engine::render::RunWindowed(
        engine, options, [&](engine::render::Window&, engine::render::Renderer& r) {
            engine.renderHooks.push_back([&stats, &r](engine::Scene&) { stats = r.stats(); });
        });
    if (!result.ok()) {
        std::fprintf(stderr, "vimble: %s\n", result.error.c_str());  // a write error names the file
        return 1;
    }
    std::printf("%s: \"%s\", %d blocks, %d x %d from %s; %zu faces and %zu whole meshes drawn in %d calls\n",
                output_.c_str(), scene.map().name.c_str(), scene.map().GetBlockCount(), width_, height_,
                camera_.c_str(), stats.facesDrawn, stats.instancesDrawn, stats.drawCalls);
    return 0;
}
