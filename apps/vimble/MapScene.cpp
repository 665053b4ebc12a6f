/*
 * Builds a map as objects in an engine's scene, adds a sun and a camera, and works out where that
 * camera must stand to show the whole map. The constructor loads map and palette, then builds
 * either the whole map or, for a picture, just the blocks that can show a face, and keeps the
 * map's box. Fit needs only that box and the camera's field of view, so Frame can be called again
 * for another view or aspect without touching the blocks.
 */
#include "MapScene.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "PaletteFile.h"
#include "ProgressBar.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/MapGeometry.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/OrbitCamera.h"
#include "engine/render/StaticGroup.h"

using namespace VimbleMapEditor::Core;

MapScene::MapScene(engine::Engine& engine, engine::content::AssetStore& store, const std::string& mapFile,
                   const std::string& paletteFile, VimbleRendererMode mode, Build build) {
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
    // Read before the build, because BuildPicture destroys the renderer and the bounds below still
    // need the cell size.
    const float cell = renderer_->CellSize();
    if (build == Build::Picture) {
        // A picture is built in Release mode whatever mode the caller passed.
        renderer_->SetMode(VimbleRendererMode::Release);
        BuildPicture(engine);
    } else {
        ProgressBar bar(stderr, isatty(fileno(stderr)) == 1, "loading");
        renderer_->ReloadAll(true, [&](float v) { bar.Report(v); });
        bar.Finish();
        blockObjects_ = static_cast<size_t>(std::max(0, map_->GetBlockCount()));
    }

    const Bounds bounds = map_->GetMapBounds(cell);
    boundsMin_ = bounds.min();
    boundsMax_ = bounds.max();

    engine::SceneObject* cam = scene.CreateObject("Camera");
    camera_ = cam->AddComponent<engine::render::Camera>();
    camera_->backgroundColor = {0.55f, 0.72f, 0.86f, 1};
    camera_->fieldOfView = 30;
}

// Defined here, where PaletteFile is a complete type; the header only declares it, and the
// unique_ptr has to delete it.
MapScene::~MapScene() = default;

void MapScene::BuildPicture(engine::Engine& engine) {
    using VimbleMapEditor::Export::BlockGeometry;
    using VimbleMapEditor::Export::CellSet;
    using VimbleMapEditor::Export::PlacedBlock;
    ProgressBar bar(stderr, isatty(fileno(stderr)) == 1, "loading");
    const BlockGeometry geometry = VimbleMapEditor::Export::MapGeometry::Build(
        *map_, *renderer_->Palette(), renderer_->CellSize(), [&](float v) { bar.Report(0.5f * v); });

    // The solid blocks of each layer, and which records a picture leaves out: solid ones enclosed by
    // solid ones of their own layer.
    auto solid = std::make_shared<std::vector<CellSet>>(geometry.layers.size());
    geometry.ForEachBlock([&](size_t l, const PlacedBlock& b) {
        if (b.solid) (*solid)[l].Insert(b.cell);
    });
    std::vector<std::vector<bool>> enclosed(static_cast<size_t>(map_->LayerCount()));
    // Needs the finished sets of the pass above: a neighbour may come later in the walk than the
    // block it covers. One missing neighbour out of six is enough to keep a block.
    geometry.ForEachBlock([&](size_t l, const PlacedBlock& b) {
        if (!b.solid) return;
        const CellSet& cells = (*solid)[l];
        for (const Vector3Int& step : {Vector3Int(1, 0, 0), Vector3Int(-1, 0, 0), Vector3Int(0, 1, 0),
                                       Vector3Int(0, -1, 0), Vector3Int(0, 0, 1), Vector3Int(0, 0, -1)})
            if (!cells.Contains(b.cell + step)) return;
        // Here l counts the geometry's layers, while source is the layer's index in the map, by
        // which the spawn loop looks the flags up. They are sized at a layer's first enclosed
        // block, so an empty vector means that nothing is left out.
        std::vector<bool>& flags = enclosed[static_cast<size_t>(geometry.layers[l].source)];
        if (flags.empty()) flags.resize((*map_)[geometry.layers[l].source]->Blocks.size());
        flags[static_cast<size_t>(b.record)] = true;
    });

    // The objects of what can be seen, as the renderer makes them: the special blocks' choices are in
    // the records now, so their copies look as they did.
    const float total = static_cast<float>(std::max(1, map_->GetBlockCount()));
    size_t done = 0;
    // Index into the solid sets, which follow geometry.layers. It advances only for layers that
    // are shown, so it falls behind i after a hidden one: with layer 0 hidden, layer 1 uses set 0.
    size_t l = 0;
    for (int i = 0; i < map_->LayerCount(); ++i) {
        VimbleLayer* layer = (*map_)[i];
        engine::Transform* layerTF = renderer_->SpawnLayerTF(layer, i);
        if (!layer || !layer->Visible) continue;
        if (auto* group = layerTF->object().Find<engine::render::StaticGroup>()) {
            const size_t index = l;
            // The lambda holds a share of the sets, since the group keeps it after this function
            // has returned.
            group->coveredCell = [solid, index](int64_t x, int64_t y, int64_t z) {
                constexpr int64_t limit = 1 << 17;  // beyond the grid's coordinates: no block
                // Must come before the casts to int: an x of 2^32 + 5 would otherwise narrow to 5
                // and could match a real block.
                if (std::max({std::abs(x), std::abs(y), std::abs(z)}) > limit) return false;
                return (*solid)[index].Contains(
                    {static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)});
            };
        }
        ++l;
        const std::vector<bool>& left = enclosed[static_cast<size_t>(i)];
        for (size_t j = 0; j < layer->Blocks.size(); ++j) {
            // Counts enclosed blocks too, so the bar moves on through the inside of a large solid
            // map. Blocks of hidden layers are not counted, which is why the end is reported
            // separately below.
            if (++done % 4096 == 0)
                bar.Report(0.5f + 0.5f * std::min(1.0f, static_cast<float>(done) / total));
            if (!left.empty() && left[j]) continue;
            renderer_->SpawnBlockTF(layer->Blocks[j].get(), layerTF, -1, true);
            ++blockObjects_;
        }
    }
    bar.Report(1.0f);
    bar.Finish();
    // Drawing needs the objects only: the renderer and its lookups go.
    engine.scene().DestroyImmediate(renderer_);
    renderer_ = nullptr;
}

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

// Alternates between two steps: find the distance at which the box fits, then shift the target so
// that the box's picture is centred.
MapScene::Framing MapScene::Fit(engine::Vector2 yawPitch, float aspect) const {
    const float tanV = std::tan(camera_->fieldOfView * 0.5f * engine::math::kDeg2Rad);
    // The floor on aspect keeps tanH above zero, as it is divided by below.
    const float tanH = tanV * std::max(aspect, 0.01f);
    // yawPitch holds yaw in x and pitch in y, while the Euler angles take pitch about X first,
    // hence the swap.
    const engine::Quaternion turn = engine::math::FromEuler({yawPitch.y, yawPitch.x, 0});
    const engine::Vector3 right = turn * engine::Vector3(1, 0, 0), up = turn * engine::Vector3(0, 1, 0),
                          forward = turn * engine::Vector3(0, 0, 1);
    // Each bit of i picks the maximum on one axis: 5 is binary 101, so maximum x, minimum y,
    // maximum z.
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
            // At distance d a corner lies d + depth before the eye and fits when its sideways
            // offset is at most tanH times that. With offset 10, depth -4 and tanH 0.5, d is 10 /
            // 0.5 + 4 = 24; the corner is then 20 away, where the half-width is 10.
            d = std::max(
                {d, std::fabs(glm::dot(p, right)) / tanH - depth, std::fabs(glm::dot(p, up)) / tanV - depth});
        }
        return d;
    };
    // Perspective makes the near side of the map look larger: move the target until the map's picture
    // is centred, so that the fit is tight on both sides.
    Framing f{(boundsMin_ + boundsMax_) * 0.5f, 0};
    // A shift changes the corners' perspective and so the distance needed, which is why one pass
    // is not enough.
    for (int pass = 0; pass < 6; ++pass) {
        f.distance = distanceFor(f.target);
        const engine::Vector3 eye = f.target - forward * f.distance;
        engine::Vector2 lo(1e30f), hi(-1e30f);
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 p = corner(i) - eye;
            // A corner level with the eye or behind it, as with a box of no size, would otherwise
            // divide by zero or flip its sign.
            const float depth = std::max(glm::dot(p, forward), 1e-3f);
            const engine::Vector2 s(glm::dot(p, right) / (depth * tanH), glm::dot(p, up) / (depth * tanV));
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        const engine::Vector2 middle = (lo + hi) * 0.5f;
        // Turns the screen offset, where 1 is the picture's edge, into world units at the target's
        // depth. For a span of -1 to 0.6 the middle is -0.2; with tanH 0.5 and distance 20 the
        // target moves 2 units left.
        f.target += (right * (middle.x * tanH) + up * (middle.y * tanV)) * f.distance;
    }
    // Measured again because the last pass moved the target after its distance was taken. The
    // factor leaves a 4% margin.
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
    // Grows with the distance so that a large map is not cut off: at distance 300 the far plane is
    // at 1200.
    camera_->farClipPlane = std::max(1000.0f, f.distance * 4);
}
