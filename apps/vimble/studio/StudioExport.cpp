#include "StudioExport.h"

#include <memory>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ExportFormat.h"
#include "blockmap/export/MapGeometry.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/ContentError.h"
#include "engine/core/Engine.h"

namespace vimble::studio {

using namespace VimbleMapEditor;

namespace {

// The geometry is read in an engine of its own, which makes itself the current one and leaves none
// current when it goes: the studio's is made current again, however the export ends.
class KeepCurrentEngine {
  public:
    KeepCurrentEngine() : running_(engine::Engine::Current()) {}
    ~KeepCurrentEngine() {
        if (running_) running_->MakeCurrent();
    }
    KeepCurrentEngine(const KeepCurrentEngine&) = delete;
    KeepCurrentEngine& operator=(const KeepCurrentEngine&) = delete;

  private:
    engine::Engine* running_;
};

}  // namespace

GlbExport MakeGlb(const Core::VimbleMap& map, const Core::VimbleRenderer& look,
                  const std::filesystem::path& file) {
    Core::VimblePalette* palette = look.Palette();
    const Export::ExportFormat* format = Export::FindExportFormat("gltf");
    if (!palette || !format) throw engine::ContentError(file.string() + ": nothing to draw the map with");
    // Reading what the map draws writes the special blocks' choices into its records.
    const std::unique_ptr<Core::VimbleMap> copy =
        Core::VimbleMapBinary::Decode(Core::VimbleMapBinary::Encode(map), file.string());
    Export::BlockGeometry geometry;
    {
        const KeepCurrentEngine keep;
        geometry = Export::MapGeometry::Build(*copy, *palette, look.StoredCellSize());
    }
    if (geometry.BlockCount() == 0)
        throw engine::ContentError(file.string() +
                                   ": the map has no blocks to export: none of a shown layer draws anything");

    Export::ExportInput input{*copy, *palette, &geometry, {file}};
    input.layout = Export::MeshLayout::Merged;
    Export::ExportOutput out = format->write(input);
    return {std::move(out.bytes.at(0)), std::move(out.summary), geometry.BlockCount()};
}

}  // namespace vimble::studio
