#pragma once
// The studio's scene: a light, the camera, the map root (generator, renderer, build-up animator and
// the demo panels), the pointer's cursor and the studio itself.

#include <filesystem>
#include <functional>
#include <string>

namespace engine {
class Engine;
class Scene;
}  // namespace engine
namespace engine::content {
class AssetStore;
}

namespace VimbleMapEditor::Core {
class VimbleGenerator;
class VimblePalette;
}  // namespace VimbleMapEditor::Core

namespace vimble::studio {

class Studio;

struct StudioSetup {
    // The palette of the generator and the renderer; it must outlive the scene.
    VimbleMapEditor::Core::VimblePalette* palette = nullptr;
    // Sets the generator's settings before the first map is made (a settings file); may be empty.
    std::function<void(VimbleMapEditor::Core::VimbleGenerator&)> configure;
    std::filesystem::path map;         // a map to open; empty: generate one
    std::filesystem::path saveTarget;  // where Save writes; empty: the opened map, else map.json
    // A folder to keep the map being edited in (StudioSession); empty: none. Without `map`, the map
    // kept there (when there is one) is shown instead of a new one, to be saved where it was to be.
    std::filesystem::path session;
    // Makes objects before the studio's own, so that their frame updates run first (something that
    // feeds input, for instance); may be empty.
    std::function<void(engine::Scene&)> first;
};

class StudioScene {
  public:
    // Registers the types it needs, makes the scene, makes it the engine's running scene and opens
    // or generates the first map. Throws engine::ContentError for files that cannot be read.
    static Studio& Build(engine::Engine& engine, engine::content::AssetStore& store,
                         const StudioSetup& setup);
    // The component types of the scene and of the palettes' templates: before a palette is read.
    static void RegisterTypes();
};

}  // namespace vimble::studio
