#include "ExportCommands.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "OutputFile.h"
#include "PaletteFile.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/export/BlockColours.h"
#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ExportError.h"
#include "blockmap/export/GltfWriter.h"
#include "blockmap/export/ObjWriter.h"
#include "blockmap/export/VoxFile.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/VimbleRenderer.h"
#include "engine/content/AssetStore.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Registration.h"

using namespace VimbleMapEditor;

namespace {

// An export of nothing would be a file that other tools open without a word: refused, naming the map.
// The mesh forms draw only the shown layers; a .vox file keeps hidden layers (as hidden).
void RequireBlocks(const Core::VimbleMap& map, const std::string& file, bool shownOnly) {
    int all = 0, shown = 0;
    for (int l = 0; l < map.LayerCount(); ++l) {
        const Core::VimbleLayer* layer = map[l];
        if (!layer) continue;
        const auto n = static_cast<int>(std::count_if(layer->Blocks.begin(), layer->Blocks.end(),
                                                      [](const auto& b) { return b != nullptr; }));
        all += n;
        if (layer->Visible) shown += n;
    }
    if (all == 0) throw Export::ExportError(file + ": the map has no blocks to export");
    if (shownOnly && shown == 0)
        throw Export::ExportError(fmt::format(
            "{}: the map has no blocks to export: {} in hidden layers, which glTF and OBJ files leave out",
            file, all == 1 ? std::string("its one block lies") : fmt::format("all its {} blocks lie", all)));
}

// The OBJ file names its materials, which its MTL file defines, so the two are replaced together:
// when the OBJ cannot be written after its MTL was, the MTL is put back as it was (or removed, when
// there was none).
void WriteObjAndMtl(const std::string& obj, const std::string& objBytes, const std::string& mtl,
                    const std::string& mtlBytes) {
    constexpr size_t kMaxKeptMtlBytes = size_t{64} << 20;
    const engine::DurableFile::ReadResult earlier = engine::DurableFile::Read(mtl, kMaxKeptMtlBytes);
    if (!earlier.ok() && earlier.status != engine::DurableFile::ReadStatus::Missing)
        throw Export::ExportError(mtl + ": cannot keep the earlier file to put back should the OBJ fail (" +
                                  earlier.error + "); nothing written");
    OutputFile::Write(mtl, mtlBytes);
    try {
        OutputFile::Write(obj, objBytes);
    } catch (const OutputFile::Error& e) {
        std::string error;
        bool restored;
        if (earlier.ok()) {
            restored =
                engine::DurableFile::Write(mtl, earlier.bytes, engine::DurableFile::kDefaultMode, &error);
        } else {
            std::error_code ec;
            restored = std::filesystem::remove(engine::DurableFile::Target(mtl), ec);
            if (!restored) error = mtl + ": cannot remove it: " + ec.message();
        }
        if (!restored)
            throw Export::ExportError(
                fmt::format("{}; {} now holds the new materials: {}", e.what(), mtl, error));
        throw Export::ExportError(earlier.ok() ? fmt::format("{} (the earlier {} is put back)", e.what(), mtl)
                                               : fmt::format("{} ({} is removed again)", e.what(), mtl));
    }
}

constexpr size_t kMaxVoxFileBytes = size_t{256} << 20;

std::string ReadVox(const std::string& file) {
    engine::DurableFile::ReadResult read = engine::DurableFile::Read(file, kMaxVoxFileBytes);
    if (read.status == engine::DurableFile::ReadStatus::TooLarge)
        throw Export::ExportError(file + ": larger than 256 MB, more than a .vox file holds");
    if (!read.ok()) throw Export::ExportError(read.error);
    return std::move(read.bytes);
}

}  // namespace

ExportCommands::ExportCommands(CLI::App& app, const std::string& defaultPalette) : palette_(defaultPalette) {
    export_ =
        app.add_subcommand("export", "Write a map for other tools: .vox, glTF binary (.glb) or OBJ with MTL");
    export_->add_option("map", map_, "Map file (JSON or .vmap)")->required()->check(CLI::ExistingFile);
    export_
        ->add_option("--palette", palette_, "Palette whose templates give the look: a content path or a file")
        ->capture_default_str();
    export_->add_option("--format", format_, "vox, gltf or obj")
        ->required()
        ->check(CLI::IsMember({"vox", "gltf", "obj"}));
    export_
        ->add_option("-o,--output", output_,
                     "File to write (.vox, .glb, .obj; OBJ also writes its .mtl beside it)")
        ->required();
    export_->add_option("--cell-size", cellSize_, "Edge of a cell in metres, for glTF and OBJ")
        ->capture_default_str()
        ->check(CLI::Range(0.001f, 1000.0f));

    import_ =
        app.add_subcommand("import", "Read a .vox model back as a map, a palette index per colour index");
    import_->add_option("file", voxFile_, ".vox file")->required()->check(CLI::ExistingFile);
    import_->add_option("-o,--output", importOutput_, "Map file to write (.vmap: binary, else JSON)")
        ->required();
}

bool ExportCommands::Chosen() const {
    return export_->parsed() || import_->parsed();
}

int ExportCommands::Run(engine::content::AssetStore& store) {
    return export_->parsed() ? Export(store) : Import(store);
}

int ExportCommands::Export(engine::content::AssetStore& store) {
    // What the outputs need is checked before the map is read and built; the writes check again.
    std::filesystem::path mtl = output_;
    if (format_ == "obj") {
        if (OutputFile::IsStandardOutput(output_))
            throw Export::ExportError("an OBJ file needs its .mtl file beside it: give a file name, not -");
        mtl.replace_extension(".mtl");
        OutputFile::Check(mtl.string());
    }
    OutputFile::Check(output_);

    Core::RegisterVimbleSceneTypes();
    engine::render::RegisterRenderTypes();
    std::unique_ptr<Core::VimbleMap> map = Core::VimbleMapFile::Load(map_, store);
    RequireBlocks(*map, map_, format_ != "vox");
    const PaletteFile paletteFile(store, palette_);
    Core::VimblePalette& palette = paletteFile.palette();

    if (format_ == "vox") {
        Export::VoxFile::WriteReport report;
        const std::string bytes =
            Export::VoxFile::Encode(*map, Export::BlockColours::OfPalette(palette),
                                    Export::BlockColours::OfFallback(palette), output_, &report);
        FILE* summary = OutputFile::Write(output_, bytes);
        std::fprintf(summary, "%s: %d voxels in %d models\n", output_.c_str(), report.voxels, report.models);
        if (report.sharedCells)
            std::fprintf(summary, "  %d blocks left out: an earlier block of their layer has the cell\n",
                         report.sharedCells);
        if (report.missingRecords)
            std::fprintf(summary, "  %d missing block records left out\n", report.missingRecords);
        if (report.outsidePalette)
            std::fprintf(summary, "  %d blocks have no palette entry and take the fallback's colour\n",
                         report.outsidePalette);
        return 0;
    }

    // The mesh forms take what the renderer builds, special blocks resolved.
    engine::Engine engine;
    engine::SceneObject* root = engine.scene().CreateObject(map->name.empty() ? "Map" : map->name);
    auto* renderer = root->AddComponent<Core::VimbleRenderer>();
    renderer->SetMode(Core::VimbleRendererMode::Release);
    renderer->SetPalette(&palette);
    renderer->SetCellSize(cellSize_);
    renderer->SetMap(map.get());
    renderer->ReloadAll(true);
    const Export::BlockGeometry geometry =
        Export::BlockGeometry::Collect(root->transform(), map.get(), renderer->CellSize());
    if (geometry.BlockCount() == 0)
        throw Export::ExportError(fmt::format(
            "{}: the map has no blocks to export: none of its shown blocks draws anything with palette {}",
            map_, palette_));

    if (format_ == "gltf") {
        Export::GltfWriter::Report report;
        FILE* summary = OutputFile::Write(output_, Export::GltfWriter::EncodeGlb(geometry, &report));
        std::fprintf(summary,
                     "%s: %zu blocks as %zu nodes, %zu meshes, %zu materials, %zu vertices, %zu triangles\n",
                     output_.c_str(), geometry.BlockCount(), report.nodes, report.meshes, report.materials,
                     report.vertices, report.triangles);
        return 0;
    }
    std::string obj, materials;
    Export::ObjWriter::Report report;
    Export::ObjWriter::Encode(geometry, mtl.filename().string(), obj, materials, &report);
    WriteObjAndMtl(output_, obj, mtl.string(), materials);
    std::printf(
        "%s: %zu blocks, %zu vertices, %zu triangles (%zu hidden between solid blocks left out), %s\n",
        output_.c_str(), geometry.BlockCount(), report.vertices, report.triangles, report.hiddenTriangles,
        mtl.string().c_str());
    return 0;
}

int ExportCommands::Import(engine::content::AssetStore& store) {
    OutputFile::Check(importOutput_);
    Export::VoxFile::ReadReport report;
    std::unique_ptr<Core::VimbleMap> map = Export::VoxFile::Decode(ReadVox(voxFile_), voxFile_, &report);
    if (map->name.empty()) map->name = std::filesystem::path(voxFile_).stem().string();
    FILE* summary = OutputFile::Write(importOutput_, Core::VimbleMapFile::Encode(*map, importOutput_, store));
    std::fprintf(summary, "%s: \"%s\", %d blocks in %d layers\n", importOutput_.c_str(), map->name.c_str(),
                 map->GetBlockCount(), map->LayerCount());
    if (report.raisedBy)
        std::fprintf(summary, "  raised by %d cells so that no block lies below height 0\n", report.raisedBy);
    return 0;
}
