/*
 * Adds the export and import subcommands to a CLI11 app and carries out the one that was parsed.
 * An export settles the format first, checks every output, then loads the map and palette, builds
 * geometry if the format draws meshes, and encodes all files in memory before the first is
 * written. An import goes the other way, from a .vox file through a decoded map to a map file.
 * What the user typed reaches both through member fields that CLI11 fills while parsing, so the
 * object has to exist before the parse and outlast it. Problems leave as ContentError for a file's
 * content and CommandError for arguments and outputs.
 */
#include "ExportCommands.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "CommandError.h"
#include "OutputFile.h"
#include "PaletteFile.h"
#include "apps/common/CommandLine.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/export/BlockGeometry.h"
#include "blockmap/export/ExportFormat.h"
#include "blockmap/export/MapGeometry.h"
#include "blockmap/export/VoxFile.h"
#include "blockmap/scene/Registration.h"
#include "engine/content/AssetStore.h"
#include "engine/core/ContentError.h"
#include "engine/core/DurableFile.h"
#include "engine/render/Registration.h"

using namespace VimbleMapEditor;

namespace {

// An export of nothing would be a file that other tools open without a word: refused, naming the map.
// The mesh forms draw only the shown layers; a .vox file keeps hidden layers (as hidden).
void RequireBlocks(const Core::VimbleMap& map, const std::string& file, bool shownOnly) {
    int all = 0, shown = 0;
    for (int l = 0; l < map.LayerCount(); ++l) {
        const Core::VimbleLayer* layer = map[l];
        // A layer slot may be null, and so may a block within a layer; neither counts.
        if (!layer) continue;
        const auto n = static_cast<int>(std::count_if(layer->Blocks.begin(), layer->Blocks.end(),
                                                      [](const auto& b) { return b != nullptr; }));
        all += n;
        if (layer->Visible) shown += n;
    }
    if (all == 0) throw engine::ContentError(file + ": the map has no blocks to export");
    // With three blocks, all in hidden layers, all is 3 and shown is 0: a mesh export stops here,
    // while a .vox export goes on.
    if (shownOnly && shown == 0)
        throw engine::ContentError(fmt::format(
            "{}: the map has no blocks to export: {} in hidden layers, which glTF and OBJ files leave out",
            file, all == 1 ? std::string("its one block lies") : fmt::format("all its {} blocks lie", all)));
}

// The files of a format for the output asked for: that one, then the ones beside it.
std::vector<std::filesystem::path> FilesOf(const Export::ExportFormat& format, const std::string& output) {
    // The asked file has to stay at index 0: the encoded bytes are matched to this list by index,
    // and FileSet treats the first entry as the one to write last. For map.obj with .mtl beside it
    // the list is map.obj, map.mtl.
    std::vector<std::filesystem::path> files{output};
    for (const std::string_view extension : format.beside)
        files.push_back(std::filesystem::path(output).replace_extension(extension));
    return files;
}

// The first word of a format's description names its files in messages: "OBJ", "glTF", ".vox".
std::string Kind(const Export::ExportFormat& format) {
    // A description without a space is taken whole, since find then gives npos.
    return std::string(format.description.substr(0, format.description.find(' ')));
}

// ".glb or .gltf"
std::string Extensions(const Export::ExportFormat& format) {
    std::string out;
    // The test for the first entry comes before the one for the last, so a single extension gets
    // no " or " in front of it.
    for (size_t i = 0; i < format.extensions.size(); ++i)
        out += (i == 0                              ? ""
                : i + 1 == format.extensions.size() ? " or "
                                                    : ", ") +
               std::string(format.extensions[i]);
    return out;
}

// The files of one export are replaced together (an OBJ file names its materials, which its MTL file
// beside it defines): the files beside the asked one are written first, and when a later write fails
// the earlier ones are put back as they were (or removed, when there were none).
class FileSet {
  public:
    // `kind` names the asked file in messages ("OBJ").
    explicit FileSet(std::string kind) : kind_(std::move(kind)) {}

    // Returns the stream the summary goes to.
    FILE* Write(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& bytes) {
        FILE* summary = stdout;
        // Counts down from the last index to 0, with the decrement inside the test because i is
        // unsigned. The asked file therefore comes last, and the stream returned is the one its
        // write gave.
        for (size_t i = files.size(); i-- > 0;) {
            Earlier earlier{files[i].string(), {}};
            // The asked file needs no copy: nothing is written after it, so no later failure could
            // call for putting it back.
            if (i > 0) earlier.read = Keep(earlier.file);
            try {
                summary = OutputFile::Write(earlier.file, bytes[i]);
            } catch (const CommandError& e) {
                // PutBack does not return, so the line below is reached only after a successful
                // write and written_ lists only files that were really replaced.
                PutBack(e.what());
            }
            written_.push_back(std::move(earlier));
        }
        return summary;
    }

  private:
    // What PutBack needs for one file: an ok read holds the bytes to write back, and any other
    // read means there was no file before, so the new one is removed.
    struct Earlier {
        std::string file;
        engine::DurableFile::ReadResult read;
    };

    // A missing file is a valid answer and is returned as such. Any other failed read, one over
    // the 64 MB limit included, throws before this file is touched, because its content could not
    // be restored later.
    engine::DurableFile::ReadResult Keep(const std::string& file) {
        constexpr size_t kMaxKeptBytes = size_t{64} << 20;
        engine::DurableFile::ReadResult read = engine::DurableFile::Read(file, kMaxKeptBytes);
        if (!read.ok() && read.status != engine::DurableFile::ReadStatus::Missing)
            throw CommandError(fmt::format(
                "{}: cannot keep the earlier file to put back should the {} fail ({}); nothing written", file,
                kind_, read.error));
        return read;
    }

    // Goes through every replaced file even when one cannot be restored, adding the outcome of
    // each to the message of the write that failed, and throws the whole as one CommandError.
    [[noreturn]] void PutBack(std::string failure) {
        for (const Earlier& e : written_) {
            std::string error;
            bool restored;
            if (e.read.ok()) {
                restored = engine::DurableFile::Write(e.file, e.read.bytes, engine::DurableFile::kDefaultMode,
                                                      &error);
            } else {
                std::error_code ec;
                restored = std::filesystem::remove(engine::DurableFile::Target(e.file), ec);
                if (!restored) error = e.file + ": cannot remove it: " + ec.message();
            }
            if (!restored)
                failure += fmt::format("; {} now holds the new content: {}", e.file, error);
            else
                failure += e.read.ok() ? fmt::format(" (the earlier {} is put back)", e.file)
                                       : fmt::format(" ({} is removed again)", e.file);
        }
        throw CommandError(failure);
    }

    std::string kind_;
    std::vector<Earlier> written_;  // files already replaced, with what they held before
};

// 256 * 2^20 bytes; the message in ReadVox states this limit in words, so the two have to change
// together.
constexpr size_t kMaxVoxFileBytes = size_t{256} << 20;

std::string ReadVox(const std::string& file) {
    engine::DurableFile::ReadResult read = engine::DurableFile::Read(file, kMaxVoxFileBytes);
    // Told apart from the other failures because it concerns the file's content; a file that
    // cannot be read at all is a CommandError with the default status 1.
    if (read.status == engine::DurableFile::ReadStatus::TooLarge)
        throw engine::ContentError(file + ": larger than 256 MB, more than a .vox file holds");
    if (!read.ok()) throw CommandError(read.error);
    return std::move(read.bytes);
}

// "a, b or c"
std::string Listed(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return out;
}

}  // namespace

// The options are bound to the member fields by reference, so the object must stay at the same
// address until parsing is done. palette_ gets its default first, as capture_default_str copies
// the current value into the help text.
ExportCommands::ExportCommands(CLI::App& app, const std::string& defaultPalette) : palette_(defaultPalette) {
    // Help texts and the accepted --format names are gathered from the format table, so a format
    // added there appears here without another change.
    std::vector<std::string> names, descriptions, extensions, beside;
    for (const Export::ExportFormat& format : Export::ExportFormats()) {
        names.emplace_back(format.name);
        descriptions.emplace_back(format.description);
        for (const std::string_view e : format.extensions)
            extensions.emplace_back(e);
        for (const std::string_view b : format.beside)
            beside.push_back(fmt::format("{} also writes its {} beside it", Kind(format), b));
    }
    export_ = app.add_subcommand("export", "Write a map for other tools: " + Listed(descriptions));
    export_->add_option("map", map_, "Map file (JSON or .vmap)")->required()->check(CLI::ExistingFile);
    export_
        ->add_option("--palette", palette_, "Palette whose templates give the look: a content path or a file")
        ->capture_default_str();
    export_->add_option("--format", format_, Listed(names) + " (default: from the output's extension)")
        ->check(CLI::IsMember(names));
    std::string files;
    for (const std::string& e : extensions)
        files += (files.empty() ? "" : ", ") + e;
    for (const std::string& b : beside)
        files += "; " + b;
    export_->add_option("-o,--output", output_, "File to write (" + files + ")")
        ->required()
        ->check(CommandLine::NotEmpty());
    export_->add_option("--cell-size", cellSize_, "Edge of a cell in metres, for the mesh formats")
        ->capture_default_str()
        ->check(CommandLine::FiniteNumber())
        ->check(CLI::Range(0.001f, 1000.0f));
    CLI::Option* merge = export_->add_flag(
        "--merge", merge_, "glTF: one mesh per layer and material, the faces between solid blocks left out");
    CLI::Option* instance = export_->add_flag(
        "--instance", instance_,
        "glTF: one node per kind of block and layer, placed at each block with EXT_mesh_gpu_instancing");
    // CLI11 turns away a command line with both flags, so the choice of layout in Export never has
    // to rank them.
    merge->excludes(instance);

    import_ =
        app.add_subcommand("import", "Read a .vox model back as a map, a palette index per colour index");
    import_->add_option("file", voxFile_, ".vox file")->required()->check(CLI::ExistingFile);
    import_->add_option("-o,--output", importOutput_, "Map file to write (.vmap: binary, else JSON)")
        ->required()
        ->check(CommandLine::NotEmpty());
}

// Means something only after the app has parsed its arguments.
bool ExportCommands::Chosen() const {
    return export_->parsed() || import_->parsed();
}

// Whatever is not an export is run as an import, so call this only when Chosen() is true.
int ExportCommands::Run(engine::content::AssetStore& store) {
    return export_->parsed() ? Export(store) : Import(store);
}

// Without --format the output's extension decides. With it the given name decides, and the
// extension only has to agree. Each refusal carries the bad-arguments status, 2.
const Export::ExportFormat& ExportCommands::Format() const {
    constexpr int bad = CommandError::kBadArguments;
    std::string known;
    for (const Export::ExportFormat& format : Export::ExportFormats())
        known += (known.empty() ? "" : ", ") + Extensions(format);
    if (format_.empty()) {
        if (OutputFile::IsStandardOutput(output_))
            throw CommandError("standard output has no name to tell the format by: give --format", bad);
        const Export::ExportFormat* format = Export::FindExportFormatFor(output_);
        if (!format)
            throw CommandError(
                fmt::format("{}: cannot tell the format from the name: give --format, or name a "
                            "file ending in {}",
                            output_, known),
                bad);
        return *format;
    }
    // The IsMember check at parsing let through only names from the format table, which is why the
    // result is dereferenced without a null test.
    const Export::ExportFormat& format = *Export::FindExportFormat(format_);
    // A file named for another format would open as that format in other tools, or not at all.
    if (!OutputFile::IsStandardOutput(output_) && !Export::ExportFormatTakes(format, output_)) {
        // Null when the extension belongs to no known format; the message then leaves out the hint
        // about which --format to give.
        const Export::ExportFormat* named = Export::FindExportFormatFor(output_);
        throw CommandError(
            fmt::format("{}: {} files end in {}, not {}{}; nothing written", output_, Kind(format),
                        Extensions(format), std::filesystem::path(output_).extension().string(),
                        named ? fmt::format(" (the extension of {} files: give --format {} for one)",
                                            Kind(*named), named->name)
                              : std::string()),
            bad);
    }
    return format;
}

int ExportCommands::Export(engine::content::AssetStore& store) {
    const Export::ExportFormat& format = Format();
    const std::string kind = Kind(format);
    if ((merge_ || instance_) && !format.layouts)
        throw CommandError(fmt::format("{} lays out the meshes of glTF files; {} files have one layout{}",
                                       merge_ ? "--merge" : "--instance", kind,
                                       format.meshes ? " (an OBJ file is merged already)" : ""),
                           CommandError::kBadArguments);
    // What the outputs need is checked before the map is read and built; the writes check again.
    const std::vector<std::filesystem::path> files = FilesOf(format, output_);
    // Standard output is a single stream and has no name from which to derive the second file's.
    if (files.size() > 1 && OutputFile::IsStandardOutput(output_))
        throw CommandError(fmt::format("an {} file needs its {} file beside it: give a file name, not -",
                                       kind, format.beside.at(0)));
    for (size_t i = files.size(); i-- > 0;)
        OutputFile::Check(files[i].string());

    Core::RegisterVimbleSceneTypes();
    engine::render::RegisterRenderTypes();
    std::unique_ptr<Core::VimbleMap> map = Core::VimbleMapFile::Load(map_, store);
    // Mesh formats pass true, so hidden blocks do not count for them.
    RequireBlocks(*map, map_, format.meshes);
    const PaletteFile paletteFile(store, palette_);
    Core::VimblePalette& palette = paletteFile.palette();
    Export::ExportInput input{*map, palette, nullptr, files};
    input.layout = merge_      ? Export::MeshLayout::Merged
                   : instance_ ? Export::MeshLayout::Instanced
                               : Export::MeshLayout::PerBlock;

    // Declared outside the branch because input keeps a pointer to it, which has to hold until
    // format.write has run. For formats without meshes that pointer stays null.
    Export::BlockGeometry geometry;
    if (format.meshes) {
        // What the renderer would build of the map (special blocks resolved), read block by block.
        geometry = Export::MapGeometry::Build(*map, palette, cellSize_);
        // RequireBlocks counted the blocks the map holds; this counts what came out of them with
        // the palette. A map can pass the first test and still end here.
        if (geometry.BlockCount() == 0)
            throw engine::ContentError(
                fmt::format("{}: the map has no blocks to export: none of its shown blocks draws anything "
                            "with palette {}",
                            map_, palette_));
        input.geometry = &geometry;
    }

    Export::ExportOutput out = format.write(input);
    // files[i] receives out.bytes[i], so a format has to return its files in the order of FilesOf.
    // The temporary FileSet, with any earlier contents it kept, is gone once this statement ends.
    FILE* summary = FileSet(kind).Write(files, out.bytes);
    out.bytes.clear();
    std::fputs(out.summary.c_str(), summary);
    return 0;
}

int ExportCommands::Import(engine::content::AssetStore& store) {
    // Done before the model is read and decoded, so an output that cannot be written costs no
    // work.
    OutputFile::Check(importOutput_);
    Export::VoxFile::ReadReport report;
    std::unique_ptr<Core::VimbleMap> map = Export::VoxFile::Decode(ReadVox(voxFile_), voxFile_, &report);
    // A model without a name takes that of its file, castle.vox giving "castle"; this comes before
    // encoding so that the encoder already sees it.
    if (map->name.empty()) map->name = std::filesystem::path(voxFile_).stem().string();
    FILE* summary = OutputFile::Write(importOutput_, Core::VimbleMapFile::Encode(*map, importOutput_, store));
    std::fprintf(summary, "%s: \"%s\", %d blocks in %d layers\n", importOutput_.c_str(), map->name.c_str(),
                 map->GetBlockCount(), map->LayerCount());
    // Zero means the model was not shifted, and the line is left out.
    if (report.raisedBy)
        std::fprintf(summary, "  raised by %lld cells so that no block lies below height 0\n",
                     static_cast<long long>(report.raisedBy));
    return 0;
}
