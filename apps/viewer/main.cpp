// The scene viewer: opens a scene or template file from the content folder (or a demo scene made in
// code) and shows it in a window, or offscreen into a PNG.
//
//   viewer [FILE] [--offscreen] [--frames N] [--screenshot FILE.png] [--screenshot-frame K]
//          [--width W] [--height H] [--frame-time S] [--gles] [--content-dir DIR]
//   viewer FILE --prepare-destructables [--content-dir DIR]
//
// FILE is a path under the content folder ("scenes/level1.json", "templates/fire.json") or a path to
// a file inside it. The file is opened as a scene being edited: every type the game knows is loaded,
// but only drawing and the viewer's own parts run, so viewing a level plays nothing and viewing the
// boot scene writes no progress. Components of types nobody registered are left out (it is listed
// which). Without a camera in the file the
// viewer brings its own, framing everything that is drawn, which arrow keys / WASD, a drag and the
// wheel turn and move. With --prepare-destructables it shows nothing and prepares the breakable
// objects of the template FILE instead (PrepareDestructables.h).

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "DemoScene.h"
#include "PrepareDestructables.h"
#include "ViewerOverlay.h"
#include "apps/common/CommandLine.h"
#include "engine/content/AssetStore.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Application.h"
#include "engine/core/ContentError.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Json.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Screen.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/FrameApp.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshData.h"
#include "engine/render/OrbitCamera.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShapeRenderer.h"
#include "game/Registration.h"

namespace fs = std::filesystem;
using namespace engine;
using namespace engine::render;
using engine::platform::WindowOptions;

namespace {

// Drops components of unknown types from an object tree, counting them by type.
void StripUnknown(Json& object, std::map<std::string, int>& dropped) {
    if (!object.is_object()) return;
    if (auto it = object.find("components"); it != object.end() && it->is_array()) {
        Json kept = Json::array();
        for (Json& c : *it) {
            const bool known = c.is_object() && c.contains("type") && c["type"].is_string() &&
                               TypeRegistry::Get().FindComponent(c["type"].get<std::string>());
            if (known)
                kept.push_back(std::move(c));
            else
                ++dropped[c.is_object() && c.contains("type") ? c["type"].dump() : "?"];
        }
        *it = std::move(kept);
    }
    if (auto it = object.find("children"); it != object.end() && it->is_array())
        for (Json& child : *it)
            StripUnknown(child, dropped);
}

// Content-relative form of `file`, which may already be one.
std::string ContentRelative(const std::string& file) {
    const fs::path root = fs::weakly_canonical(Application::ContentFolder());
    if (fs::exists(file)) {
        const fs::path rel = fs::weakly_canonical(file).lexically_relative(root);
        if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    }
    return file;
}

std::unique_ptr<Scene> LoadFile(Engine& engine, content::AssetStore& store, const std::string& path) {
    Json json = content::ParseJsonFile(store.root() / path, path);
    if (!json.is_object() || (!json.contains("root") && !json.contains("objects")))
        throw ContentError(path + ": not a scene (\"objects\": [...]) or a template (\"root\": {...}) file");
    std::map<std::string, int> dropped;
    std::unique_ptr<Scene> scene;
    if (json.is_object() && json.contains("root")) {  // a template: show one copy of it
        StripUnknown(json["root"], dropped);
        scene = std::make_unique<Scene>(&engine, path);
        content::BuildObjectTree(*scene, json["root"], nullptr, path, store);
    } else {
        if (json.is_object() && json.contains("objects") && json["objects"].is_array())
            for (Json& o : json["objects"])
                StripUnknown(o, dropped);
        scene = content::BuildScene(engine, json, path, store);
    }
    for (const auto& [type, count] : dropped)
        std::fprintf(stderr, "viewer: left out %d component(s) of type %s\n", count, type.c_str());
    return scene;
}

// Everything drawn, as one sphere.
std::pair<Vector3, float> Bounds(const Scene& scene) {
    const RenderList* list = RenderList::Find(scene);
    if (!list || list->renderers().empty()) return {Vector3(0), 1.0f};
    Vector3 lo(1e30f), hi(-1e30f);
    for (const ShapeRenderer* r : list->renderers()) {
        const Matrix4x4 m = r->transform().LocalToWorld();
        const MeshData& mesh = MeshData::Primitive(r->mesh);
        const Vector3 c(m * Vector4(mesh.boundsCenter, 1));
        const float s =
            std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))});
        lo = glm::min(lo, c - Vector3(mesh.boundsRadius * s));
        hi = glm::max(hi, c + Vector3(mesh.boundsRadius * s));
    }
    return {(lo + hi) * 0.5f, std::max(glm::length(hi - lo) * 0.5f, 0.5f)};
}

void AddViewerParts(Scene& scene, const std::string& title) {
    const RenderList* list = RenderList::Find(scene);
    if (!list || list->lights().empty()) {
        SceneObject* sun = scene.CreateObject("Viewer Light");
        sun->transform().SetLocalEuler({50, -30, 0});
        sun->AddComponent<Light>();
    }
    if (!list || list->cameras().empty()) {
        const auto [center, radius] = Bounds(scene);
        SceneObject* cam = scene.CreateObject("Viewer Camera");
        auto* camera = cam->AddComponent<Camera>();
        camera->farClipPlane = std::max(1000.0f, radius * 10);
        auto* orbit = cam->AddComponent<OrbitCamera>();
        orbit->view.yaw = 215;  // from the +X, +Z side, a little above
        orbit->view.pitch = 28;
        orbit->Frame(center, radius, 1.05f);
    }
    scene.CreateObject("Viewer Overlay")->AddComponent<viewer::ViewerOverlay>()->title = title;
}

// The file (or the demo scene) in a window until it is closed or the frames asked for have run.
class ViewerRun final : public platform::FrameApp {
  public:
    // Null when the file cannot be shown, with the reason printed.
    static std::unique_ptr<ViewerRun> Start(std::string file, const WindowOptions& options);

    bool Frame() override { return loop_->Frame(); }
    Clock::time_point NextFrameDue() const override { return loop_->NextFrameDue(); }
    int Shutdown() override;

  private:
    Engine engine_;
    std::string screenshotFile_;
    std::unique_ptr<platform::WindowLoop> loop_;
};

std::unique_ptr<ViewerRun> ViewerRun::Start(std::string file, const WindowOptions& options) {
    auto run = std::make_unique<ViewerRun>();
    Engine& engine = run->engine_;
    Screen::SetSize(options.width, options.height);  // framing needs the aspect before the window opens
    std::string title = file.empty() ? "Demo scene" : file;
    try {
        std::unique_ptr<Scene> scene;
        if (file.empty()) {
            scene = viewer::BuildDemoScene(engine);
        } else {
            file = ContentRelative(file);
            title = file;
            scene = LoadFile(engine, content::AssetStore::Default(), file);
            scene->editMode = true;
        }
        engine.SetScene(std::move(scene));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "viewer: %s\n", e.what());
        return nullptr;
    }
    AddViewerParts(engine.scene(), title);

    run->screenshotFile_ = options.screenshotFile;
    run->loop_ = std::make_unique<platform::WindowLoop>(engine, options);
    run->loop_->Open([&engine](platform::Window&, Renderer& renderer) {
        for (auto* overlay : engine.scene().FindComponents<viewer::ViewerOverlay>())
            overlay->renderer = &renderer;
    });
    return run;
}

int ViewerRun::Shutdown() {
    const platform::RunResult& result = loop_->Finish();
    if (!result.ok()) {
        std::fprintf(stderr, "viewer: %s\n", result.error.c_str());
        return 1;
    }
    if (result.screenshotWritten) std::printf("wrote %s\n", screenshotFile_.c_str());
    return 0;
}

}  // namespace

static int Run(int argc, char** argv) {
    CLI::App app{"Scene viewer"};
    std::string file, contentDir;
    WindowOptions options;
    options.title = "Viewer";
    app.add_option("file", file, "scene or template file under the content folder (default: a demo scene)");
    app.add_flag("--offscreen", options.offscreen, "draw without a display (SDL offscreen driver, EGL)");
    app.add_option("--frames", options.frames, "stop after N frames (default: run until closed)")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(1, 1000000000));
    app.add_option("--screenshot", options.screenshotFile, "write a PNG of one frame")
        ->check(CommandLine::PictureFile());
    app.add_option("--screenshot-frame", options.screenshotFrame, "the frame to take (default: the last one)")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(1, 1000000000));
    app.add_option("--width", options.width, "window width in pixels")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(16, 8192));
    app.add_option("--height", options.height, "window height in pixels")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(16, 8192));
    app.add_option("--frame-time", options.fixedFrameTime, "fixed seconds per frame (default: real time)")
        ->check(CommandLine::FiniteNumber())
        ->check(CLI::Range(0.0001f, 1.0f));
    app.add_flag("--gles", options.gles, "use an OpenGL ES 3.0 context");
    app.add_option("--content-dir", contentDir, "the content folder")->check(CLI::ExistingDirectory);
    bool prepare = false;
    app.add_flag("--prepare-destructables", prepare,
                 "prepare the EditorDestructable objects of the template FILE and write it back");
    if (const int status = CommandLine::Parse(app, argc, argv); status >= 0) return status;
    // A picture that cannot be written fails before anything loads, not after the frames.
    if (std::string error;
        !options.screenshotFile.empty() && !DurableFile::CheckWrite(options.screenshotFile, &error)) {
        std::fprintf(stderr, "viewer: %s\n", error.c_str());
        return 1;
    }
    platform::UseDataFolder();
    if (!contentDir.empty()) Application::SetContentFolder(contentDir);
    if (prepare) {
        if (file.empty()) {
            std::fprintf(stderr, "viewer: --prepare-destructables needs a template file\n");
            return 2;
        }
        firebrigade::RegisterGameTypes();
        return viewer::PrepareDestructables(content::AssetStore::Default(), ContentRelative(file));
    }
    if (!options.screenshotFile.empty() && options.frames <= 0)
        options.frames = std::max(options.screenshotFrame, 30);
    if (options.offscreen && options.frames <= 0) options.frames = 30;
    // Offscreen pictures should not depend on how fast the machine is.
    if (options.offscreen && options.fixedFrameTime <= 0) options.fixedFrameTime = 1.0f / 60.0f;

    firebrigade::RegisterGameTypes();
    ComponentType::Of<OrbitCamera>().executeInEditMode = true;
    ComponentType::Of<viewer::ViewerOverlay>().executeInEditMode = true;
    std::unique_ptr<ViewerRun> run = ViewerRun::Start(file, options);
    if (!run) return 1;
    return platform::RunDriver(std::move(run));
}

int main(int argc, char** argv) {
    return CommandLine::ExitOnOutOfMemory("viewer", [&] { return Run(argc, argv); });
}
