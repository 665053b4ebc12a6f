// The game's main program: opens the scene list at scene 0 and runs the frame loop.
//
//   firebrigade [--headless] [--frames N] [--frame-time S] [--data-dir DIR] [--content-dir DIR]

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

#include "Registration.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    CLI::App app{"Fire Brigade"};
    bool headless = false;
    int frames = -1;
    float frameTime = 1.0f / 60.0f;
    std::string dataDir, contentDir;
    app.add_flag("--headless", headless, "run without a window at a fixed frame time");
    app.add_option("--frames", frames, "number of frames to run (headless default: 600)")
        ->check(CLI::Range(0, 1000000000));
    app.add_option("--frame-time", frameTime, "seconds per frame in headless runs")
        ->check(CLI::Range(0.0001f, 1.0f));
    app.add_option("--data-dir", dataDir,
                   "folder for saved progress and queued analytics (default: per-user)");
    app.add_option("--content-dir", contentDir, "folder holding scenes.json and the content files")
        ->check(CLI::ExistingDirectory);
    CLI11_PARSE(app, argc, argv);

    if (!dataDir.empty()) engine::Application::SetPersistentDataPath(dataDir);
    if (!contentDir.empty()) engine::Application::SetContentPath(contentDir);
    RegisterGameTypes();

    if (!headless) {
        std::fprintf(stderr,
                     "firebrigade: this build has no window yet; running headless (use --headless)\n");
        headless = true;
    }
    if (frames < 0) frames = 600;

    engine::content::HeadlessRunner runner;
    runner.frameTime = frameTime;
    runner.engine().sceneLoadedHooks.push_back([](engine::Scene& s) {
        std::printf("scene %d opened: %s\n", s.buildIndex(), s.name().c_str());
        std::fflush(stdout);
    });
    try {
        runner.OpenSceneList();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "firebrigade: %s\n", e.what());
        return 1;
    }
    runner.Step(frames);
    const engine::Scene& s = runner.scene();
    std::printf("ran %d frames of %.4f s: scene %d (%s), %zu objects, data folder %s\n", frames, frameTime,
                s.buildIndex(), s.name().c_str(), s.objectCount(),
                engine::Application::persistentDataPath().c_str());
    return 0;
}
