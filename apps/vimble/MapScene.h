#pragma once
// The scene `vimble render` and `vimble view` show: the map built by a renderer from a palette under
// one root, a sun, and a camera framing the whole map from one of three sides. Loading shows its
// progress, since a full-size map is over half a million blocks.
//
// A scene for one picture (Build::Picture, `vimble render`) holds less than the whole build: what
// the map draws is read first (Export::MapGeometry, special blocks at work and their choices kept in
// the records), then only the blocks of shown layers that can show a face get an object. A solid
// block whose six neighbours are solid blocks of its own layer draws nothing (its layer's static group
// leaves out every face between two such blocks); it is left out, and its layer's group is told that
// its cell is covered (StaticGroup::coveredCell), so that its neighbours still leave out the faces
// against it. The picture is the one the whole build gives. The renderer goes once the objects are
// made, and its lookups with it.

#include <filesystem>
#include <memory>
#include <string>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/scene/renderer/VimbleRendererMode.h"
#include "engine/core/Math.h"

namespace engine {
class Engine;
namespace content {
class AssetStore;
}
namespace render {
class Camera;
}
}  // namespace engine
namespace VimbleMapEditor::Core {
class VimblePalette;
class VimbleRenderer;
}  // namespace VimbleMapEditor::Core

class PaletteFile;

class MapScene {
  public:
    enum class View { Iso, Top, Front };
    enum class Build {
        Whole,    // every block, as the renderer builds it, with the renderer kept
        Picture,  // what can be seen, in Release mode (see above)
    };

    // Reads the map and the palette (a content path or a file; none: the default palette) and builds
    // the scene into `engine`. Throws engine::ContentError naming the file.
    MapScene(engine::Engine& engine, engine::content::AssetStore& store, const std::string& mapFile,
             const std::string& paletteFile, VimbleMapEditor::Core::VimbleRendererMode mode,
             Build build = Build::Whole);
    ~MapScene();
    MapScene(const MapScene&) = delete;
    MapScene& operator=(const MapScene&) = delete;

    VimbleMapEditor::Core::VimbleMap& map() const { return *map_; }
    // The map renderer; null in a picture's scene.
    VimbleMapEditor::Core::VimbleRenderer* renderer() const { return renderer_; }
    // Blocks with an object in the scene (a picture's leaves enclosed ones out).
    size_t blockObjects() const { return blockObjects_; }
    engine::render::Camera& camera() const { return *camera_; }
    // The map's box in world space.
    engine::Vector3 boundsMin() const { return boundsMin_; }
    engine::Vector3 boundsMax() const { return boundsMax_; }

    // Places the camera to look at the whole map from `view`, for a screen of `aspect` (width ÷ height).
    void Frame(View view, float aspect) const;
    // The camera's turn for a view in degrees, as an OrbitView takes it: yaw about +Y, pitch looking down.
    static engine::Vector2 ViewAngles(View view);
    // Where a camera turned to yawPitch looks and from how far, to see the whole map.
    struct Framing {
        engine::Vector3 target;
        float distance;
    };
    Framing Fit(engine::Vector2 yawPitch, float aspect) const;

  private:
    std::unique_ptr<VimbleMapEditor::Core::VimbleMap> map_;
    std::unique_ptr<PaletteFile> palette_;
    void BuildPicture(engine::Engine& engine);

    VimbleMapEditor::Core::VimbleRenderer* renderer_ = nullptr;
    size_t blockObjects_ = 0;
    engine::render::Camera* camera_ = nullptr;
    engine::Vector3 boundsMin_{0}, boundsMax_{0};
};
