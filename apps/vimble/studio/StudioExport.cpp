#include "StudioExport.h"

#include <memory>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ExportFormat.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/ContentError.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace vimble::studio {

using namespace VimbleMapEditor;

GlbExport MakeGlb(const Core::VimbleMap& map, const Core::VimbleRenderer& look,
                  const std::filesystem::path& file) {
    Core::VimblePalette* palette = look.Palette();
    const Export::ExportFormat* format = Export::FindExportFormat("gltf");
    if (!palette || !format) throw engine::ContentError(file.string() + ": nothing to draw the map with");
    const std::unique_ptr<Core::VimbleMap> copy =
        Core::VimbleMapBinary::Decode(Core::VimbleMapBinary::Encode(map), file.string());

    // An engine of its own, so that nothing of the studio's scene is touched; the studio's is the
    // current one again afterwards.
    engine::Engine* running = engine::Engine::Current();
    Export::BlockGeometry geometry;
    {
        engine::Engine drawing;
        engine::SceneObject* root = drawing.scene().CreateObject(copy->name.empty() ? "Map" : copy->name);
        auto* renderer = root->AddComponent<Core::VimbleRenderer>();
        renderer->SetMode(Core::VimbleRendererMode::Release);
        renderer->SetPalette(palette);
        renderer->SetCellSize(look.StoredCellSize());
        renderer->SetTemplateScale(look.TemplateScale());
        renderer->SetTemplatePivot(look.TemplatePivot());
        renderer->SetMap(copy.get());
        renderer->ReloadAll(true);
        geometry = Export::BlockGeometry::Collect(root->transform(), copy.get(), renderer->CellSize());
    }
    if (running) running->MakeCurrent();
    if (geometry.BlockCount() == 0)
        throw engine::ContentError(file.string() +
                                   ": the map has no blocks to export: none of a shown layer draws anything");

    const Export::ExportInput input{*copy, *palette, &geometry, {file}};
    Export::ExportOutput out = format->write(input);
    return {std::move(out.bytes.at(0)), std::move(out.summary), geometry.BlockCount()};
}

}  // namespace vimble::studio
