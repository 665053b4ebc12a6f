#pragma once
// Surroundings of a level drawn from a stored block map: terrain, water and trees around the play
// area, built by the toolkit's map renderer in Release mode (adaptive and random blocks at work) under
// a child object "Map", each layer drawn through its static group.
//
// Scenery is drawn only; it takes no part in the level:
// - it is built from a copy of the map, so the stored asset stays as its file is;
// - random blocks draw their choices from the shared random source seeded with `seed`, and the
//   source's state is put back afterwards, so the level's own draws are the ones it would make
//   without the scenery (and the scenery looks the same at every load);
// - colliders and rigid bodies that the palette's templates may bring are left out, so neither the
//   physics world nor the nav mesh (baked from colliders) changes.
// Each layer is drawn in chunks of `chunkCells`, and only the `castingLayers` cast shadows.
// The play area itself is kept clear in the map (see scripts/make-scenery).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace VimbleMapEditor::Core {
class VimbleMap;
class VimblePalette;
class VimbleRenderer;
}  // namespace VimbleMapEditor::Core

namespace firebrigade {

class Scenery : public engine::Component {
  public:
    engine::Ref<VimbleMapEditor::Core::VimbleMap> map;
    engine::Ref<VimbleMapEditor::Core::VimblePalette> palette;
    float cellSize = 0.4f;
    int seed = 1;
    // The edge of the cubes each layer is drawn in, in cells. The camera sees a band of the landscape
    // round the yard: small chunks let the picture and the shadow pass leave the rest out.
    int chunkCells = 8;
    // The layers that cast shadows in the sun (by name). The ground of a landscape would cover the
    // whole shadow map at a high cost and shades only itself; its trees and rocks keep their shadows.
    std::vector<std::string> castingLayers = {"Item"};

    static void Reflect(engine::TypeBuilder& b);

    Scenery();
    ~Scenery() override;

    void OnCreated();

    // Builds the map again from the stored asset (once on creation). Without a map or a palette it
    // warns and builds nothing.
    void Build();

    // The renderer that built the map (on the "Map" child), or null before a build.
    VimbleMapEditor::Core::VimbleRenderer* renderer() const;
    // How many blocks the last build made.
    int blockCount() const { return blockCount_; }

  private:
    std::unique_ptr<VimbleMapEditor::Core::VimbleMap> built_;
    engine::Ref<VimbleMapEditor::Core::VimbleRenderer> renderer_;
    int blockCount_ = 0;
};

}  // namespace firebrigade
