#include "StudioCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "GeneratorSettingsFile.h"
#include "OutputFile.h"
#include "PaletteFile.h"
#include "Studio.h"
#include "StudioScene.h"
#include "StudioScript.h"
#include "apps/common/CommandLine.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/platform/FrameApp.h"
#include "engine/platform/UserFiles.h"
#include "engine/platform/WindowLoop.h"

namespace {

// The studio's scene in a window until it is closed or the frames asked for have run. It owns what
// the frames use, since in a page the function that made it returns before the first frame: an asset
// store of its own (on the caller's content folder) and the palette, both made before the engine, so
// that they outlive the scene that draws with them.
class StudioRun final : public engine::platform::FrameApp {
  public:
    StudioRun(const std::filesystem::path& content, const std::string& palette)
        : store_(content), palette_(store_, palette) {}
    engine::content::AssetStore& store() { return store_; }
    const PaletteFile& palette() const { return palette_; }
    engine::Engine& engine() { return engine_; }
    void Open(const engine::platform::WindowOptions& options) {
        screenshotFile_ = options.screenshotFile;
        loop_ = std::make_unique<engine::platform::WindowLoop>(engine_, options);
        loop_->Open();
    }

    bool Frame() override { return loop_->Frame(); }
    Clock::time_point NextFrameDue() const override { return loop_->NextFrameDue(); }
    int Shutdown() override {
        const engine::platform::RunResult& result = loop_->Finish();
        for (const std::string& shot : result.dueScreenshotsWritten)
            std::printf("wrote %s\n", shot.c_str());
        if (!result.ok()) {
            std::fprintf(stderr, "vimble: %s\n", result.error.c_str());
            return 1;
        }
        if (result.screenshotWritten) std::printf("wrote %s\n", screenshotFile_.c_str());
        return 0;
    }

  private:
    engine::content::AssetStore store_;
    const PaletteFile palette_;
    engine::Engine engine_;
    std::string screenshotFile_;
    std::unique_ptr<engine::platform::WindowLoop> loop_;
};

}  // namespace

StudioCommand::StudioCommand(CLI::App& app, const std::string& defaultPalette) : palette_(defaultPalette) {
    window_.title = "Vimble Studio";
    window_.width = 1280;
    window_.height = 720;
    command_ =
        app.add_subcommand("studio", "A window to generate a map, watch it build up, edit and save it");
    command_->add_option("map", map_, "Map file to open (JSON or .vmap); without one a map is generated")
        ->check(CLI::ExistingFile);
    command_->add_option("--palette", palette_, "Palette: a content path or a file")->capture_default_str();
    command_
        ->add_option("--settings", settings_,
                     "Generator settings (JSON object of generator fields; default: the sample island, "
                     "vimble/sample-settings.json in the content folder)")
        ->check(CLI::ExistingFile);
    command_->add_option("--seed", seed_, "Seed the shared random generator first, so new seeds repeat")
        ->each([this](const std::string&) { seeded_ = true; });
    command_->add_option("-o,--output", output_, "Where Save writes (default: the opened map, else map.json)")
        ->check(CommandLine::FileOnly("the map Save writes", "a map file"));
    command_->add_option("--session", session_,
                         "Keep the map being edited in this folder after every change; without a map "
                         "to open, go on from the one kept there");
    command_
        ->add_option("--script", script_,
                     "Steps of pointer and keys to play, one a frame (for pictures; see StudioScript.h)")
        ->check(CLI::ExistingFile);
    command_->add_flag("--offscreen", window_.offscreen, "Draw without a display");
    command_->add_option("--frames", window_.frames, "Stop after N frames");
    command_->add_option("--frame-time", window_.fixedFrameTime, "Fixed seconds per frame")
        ->check(CommandLine::FiniteNumber())
        ->check(CLI::Range(0.0f, 1.0f));
    command_->add_option("--screenshot", window_.screenshotFile, "Write a PNG of one frame")
        ->check(CommandLine::PictureFile());
    command_->add_option("--screenshot-frame", window_.screenshotFrame,
                         "The frame to take (default: the last)");
    command_->add_option("--width", window_.width, "Window width")->check(CLI::Range(640, 8192));
    command_->add_option("--height", window_.height, "Window height")->check(CLI::Range(480, 8192));
}

bool StudioCommand::Chosen() const {
    return command_->parsed();
}

int StudioCommand::Run(engine::content::AssetStore& callerStore) {
    // Where Save and the picture go is checked before the window opens, so that a bad one is told at
    // once instead of after an editing session.
    if (!output_.empty()) OutputFile::Check(output_);
    if (!window_.screenshotFile.empty()) OutputFile::Check(window_.screenshotFile);
    if (seeded_) engine::Random::Seed(seed_);
    // Read before the window opens, so that a mistake in it is told at once.
    std::vector<vimble::studio::ScriptStep> steps;
    if (!script_.empty()) steps = vimble::studio::StudioScript::Read(script_);
    // An offscreen script runs to its end (or to --frames).
    if (window_.offscreen && window_.frames <= 0 && steps.empty())
        window_.frames = std::max(window_.screenshotFrame, 60);
    if (window_.offscreen && window_.fixedFrameTime <= 0) window_.fixedFrameTime = 1.0f / 60.0f;

    vimble::studio::StudioScene::RegisterTypes();
    auto run = std::make_unique<StudioRun>(callerStore.root(), palette_);
    engine::content::AssetStore& store = run->store();
    engine::Screen::SetSize(window_.width, window_.height);
    vimble::studio::StudioSetup setup;
    setup.palette = &run->palette().palette();
    setup.map = map_;
    setup.saveTarget = output_;
    setup.session = session_;
    // The sample island fits the default palette; the generator's own defaults make plain ground.
    if (settings_.empty() && std::filesystem::exists(store.root() / "vimble/sample-settings.json"))
        settings_ = (store.root() / "vimble/sample-settings.json").string();
    if (!settings_.empty())
        setup.configure = [this, &store](VimbleMapEditor::Core::VimbleGenerator& generator) {
            GeneratorSettingsFile::Read(settings_, generator, store);
            for (const std::string& note : GeneratorSettingsFile::ClampNotes(settings_, generator))
                std::fprintf(stderr, "vimble: %s\n", note.c_str());
        };
    vimble::studio::ScriptPlayer* player = nullptr;
    if (!steps.empty())
        setup.first = [&](engine::Scene& scene) {
            player = scene.CreateObject("Script")->AddComponent<vimble::studio::ScriptPlayer>();
            player->steps = std::move(steps);
        };
    vimble::studio::Studio& studio = vimble::studio::StudioScene::Build(run->engine(), store, setup);
    // Files dropped on the window (or, in a page, chosen or dropped there) are opened; files written
    // are handed out (a page downloads them).
    vimble::studio::StudioHost host;
    host.takeHandedFiles = [] { return engine::platform::TakeHandedFiles(); };
    if (engine::platform::HasFilePicker())
        host.pickMap = [] { engine::platform::OpenFilePicker(".json,.vmap"); };
    host.handOut = [](const std::filesystem::path& file) { return engine::platform::HandOut(file); };
    studio.SetHost(std::move(host));
    if (player) {
        player->studio = &studio;
        window_.screenshotDue = [player] { return player->TakeShot(); };
        const bool toTheEnd = window_.offscreen && window_.frames <= 0;
        window_.stopWhen = [player, toTheEnd] { return player->finished() || (toTheEnd && player->done()); };
    }
    run->Open(window_);
    return engine::platform::RunDriver(std::move(run));
}
