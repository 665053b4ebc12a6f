#include "MapScene.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "PaletteFile.h"
#include "ProgressBar.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/OrbitCamera.h"

using namespace VimbleMapEditor::Core;

MapScene::MapScene(engine::Engine& engine, engine::content::AssetStore& store, const std::string& mapFile,
                   const std::string& paletteFile, VimbleRendererMode mode) {
    map_ = VimbleMapFile::Load(mapFile, store);
    palette_ = std::make_unique<PaletteFile>(store, paletteFile);
    VimblePalette* palette = &palette_->palette();

    engine::Scene& scene = engine.scene();
    engine::SceneObject* sun = scene.CreateObject("Sun");
    sun->transform().SetLocalEuler({52, -35, 0});
    auto* light = sun->AddComponent<engine::render::Light>();
    light->ambientColor = {0.45f, 0.47f, 0.52f, 1};

    engine::SceneObject* root = scene.CreateObject(map_->name.empty() ? "Map" : map_->name);
    renderer_ = root->AddComponent<VimbleRenderer>();
    renderer_->SetMode(mode);
    renderer_->SetMap(map_.get());
    renderer_->SetPalette(palette);
    ProgressBar bar(stderr, isatty(fileno(stderr)) == 1, "loading");
    renderer_->ReloadAll(true, [&](float v) { bar.Report(v); });
    bar.Finish();

    const Bounds bounds = map_->GetMapBounds(renderer_->CellSize());
    boundsMin_ = bounds.min();
    boundsMax_ = bounds.max();

    engine::SceneObject* cam = scene.CreateObject("Camera");
    camera_ = cam->AddComponent<engine::render::Camera>();
    camera_->backgroundColor = {0.55f, 0.72f, 0.86f, 1};
    camera_->fieldOfView = 30;
}

MapScene::~MapScene() = default;

engine::Vector2 MapScene::ViewAngles(View view) {
    switch (view) {
        case View::Top:
            return {0, 89.9f};  // straight down, with +Z up on the screen
        case View::Front:
            return {0, 20};
        default:
            return {45, 35.264f};  // the classic isometric angle: arctan(1 / sqrt 2)
    }
}

MapScene::Framing MapScene::Fit(engine::Vector2 yawPitch, float aspect) const {
    const float tanV = std::tan(camera_->fieldOfView * 0.5f * engine::math::kDeg2Rad);
    const float tanH = tanV * std::max(aspect, 0.01f);
    const engine::Quaternion turn = engine::math::FromEuler({yawPitch.y, yawPitch.x, 0});
    const engine::Vector3 right = turn * engine::Vector3(1, 0, 0), up = turn * engine::Vector3(0, 1, 0),
                          forward = turn * engine::Vector3(0, 0, 1);
    const auto corner = [&](int i) {
        return engine::Vector3(i & 1 ? boundsMax_.x : boundsMin_.x, i & 2 ? boundsMax_.y : boundsMin_.y,
                               i & 4 ? boundsMax_.z : boundsMin_.z);
    };
    // The distance at which every corner fits both half-angles of a camera looking at `target`.
    const auto distanceFor = [&](const engine::Vector3& target) {
        float d = 0;
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 p = corner(i) - target;
            const float depth = glm::dot(p, forward);
            d = std::max(
                {d, std::fabs(glm::dot(p, right)) / tanH - depth, std::fabs(glm::dot(p, up)) / tanV - depth});
        }
        return d;
    };
    // Perspective makes the near side of the map look larger: move the target until the map's picture
    // is centred, so that the fit is tight on both sides.
    Framing f{(boundsMin_ + boundsMax_) * 0.5f, 0};
    for (int pass = 0; pass < 6; ++pass) {
        f.distance = distanceFor(f.target);
        const engine::Vector3 eye = f.target - forward * f.distance;
        engine::Vector2 lo(1e30f), hi(-1e30f);
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 p = corner(i) - eye;
            const float depth = std::max(glm::dot(p, forward), 1e-3f);
            const engine::Vector2 s(glm::dot(p, right) / (depth * tanH), glm::dot(p, up) / (depth * tanV));
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        const engine::Vector2 middle = (lo + hi) * 0.5f;
        f.target += (right * (middle.x * tanH) + up * (middle.y * tanV)) * f.distance;
    }
    f.distance = distanceFor(f.target) * 1.04f + camera_->nearClipPlane;
    return f;
}

void MapScene::Frame(View view, float aspect) const {
    const engine::Vector2 angles = ViewAngles(view);
    const Framing f = Fit(angles, aspect);
    engine::render::OrbitView orbit;
    orbit.yaw = angles.x;
    orbit.pitch = angles.y;
    orbit.target = f.target;
    orbit.distance = f.distance;
    orbit.ApplyTo(camera_->transform());
    camera_->farClipPlane = std::max(1000.0f, f.distance * 4);
}
