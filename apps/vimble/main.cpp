// vimble: the block-map toolkit from the command line.
//
//   vimble generate --settings S.json [--seed-file F | --seed-random N] -o MAP   (no seed option: the
//                   settings' m_Seed; the tool says which seed it used)
//   vimble info MAP
//   vimble convert IN OUT
//   vimble render MAP [--palette P] -o FILE.png [--width W] [--height H] [--camera iso|top|front]
//   vimble view MAP [--palette P] [--develop]
//   vimble export MAP [--palette P] --format vox|gltf|obj -o FILE
//   vimble import FILE.vox -o MAP
//   vimble studio [MAP]
//
// MAP files ending in ".vmap" (in any case) use the compact binary form, any other name the JSON
// data-asset form. An output of "-" is standard output (JSON; the summary then goes to standard
// error); an output that is a symbolic link replaces the link's target, and one that is not a regular
// file is refused. generate, convert, export and import check their outputs before their work.
// Exit status: 0 done, 1 a file or its content is wrong (the message says which and where),
// 2 bad arguments (CLI11's usage message).

#include <unistd.h>

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>

#include "CommandError.h"
#include "ExportCommands.h"
#include "GeneratorSettingsFile.h"
#include "OutputFile.h"
#include "PaletteFile.h"
#include "ProgressBar.h"
#include "RenderCommand.h"
#include "StudioCommand.h"
#include "ViewCommand.h"
#include "apps/common/CommandLine.h"
#include "blockmap/core/Registration.h"
#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "blockmap/core/VimbleMapFile.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using namespace VimbleMapEditor::Core;

namespace {

// Returns where the summary goes.
FILE* WriteMap(const VimbleMap& map, const std::string& output, engine::content::AssetStore& store) {
    return OutputFile::Write(output, VimbleMapFile::Encode(map, output, store));
}

int Generate(engine::content::AssetStore& store, const std::string& settings, const std::string& seedFile,
             std::optional<int32_t> seedRandom, const std::string& output) {
    // Checked again when the map is written: the folder may change while the map is made.
    OutputFile::Check(output);
    VimbleGenerator generator;
    GeneratorSettingsFile::Read(settings, generator, store);
    // Clamped, not refused (a map is still made), but never silently: the size in the summary would
    // otherwise be the only hint.
    for (const std::string& note : GeneratorSettingsFile::ClampNotes(settings, generator))
        std::fprintf(stderr, "vimble: %s\n", note.c_str());
    const size_t columns = static_cast<size_t>(generator.SizeX()) * static_cast<size_t>(generator.SizeY());
    // A seed of another length would silently be replaced by a random one.
    const auto checkLength = [&](const std::string& where, size_t bytes) {
        if (bytes != columns)
            throw CommandError(
                fmt::format("{}: the seed has {} bytes, but a {}x{} map needs one per column: {}", where,
                            bytes, generator.SizeX(), generator.SizeY(), columns));
    };
    const bool stored = !generator.Seed().empty();
    const char* replacing = stored ? " (in place of the settings' m_Seed)" : "";
    std::string seedUsed;
    if (seedRandom) {
        engine::Random::Seed(*seedRandom);
        generator.CalculateSeed();
        seedUsed = fmt::format("drawn from the shared generator seeded with {}{}", *seedRandom, replacing);
    } else if (!seedFile.empty()) {
        // Never more than the map needs: the seed file may be endless.
        const auto file = engine::DurableFile::Read(seedFile, columns);
        if (file.status == engine::DurableFile::ReadStatus::TooLarge)
            throw CommandError(
                fmt::format("{}: the seed has more than {} bytes, but a {}x{} map needs one per column",
                            seedFile, columns, generator.SizeX(), generator.SizeY()));
        if (!file.ok()) throw CommandError(file.error);
        std::vector<uint8_t> seed(file.bytes.begin(), file.bytes.end());
        checkLength(seedFile, seed.size());
        generator.SetSeed(std::move(seed));
        seedUsed = fmt::format("the {} bytes of {}{}", columns, seedFile, replacing);
    } else if (stored) {
        checkLength(settings + ": field 'm_Seed'", generator.Seed().size());
        seedUsed = fmt::format("the m_Seed of {} ({} bytes)", settings, columns);
    } else {
        throw CommandError("no seed: give --seed-file or --seed-random, or put an m_Seed in the settings",
                           CommandError::kBadArguments);
    }
    // Beside the summary: standard output, unless the map itself goes there.
    FILE* notes = output == "-" ? stderr : stdout;
    std::fprintf(notes, "seed: %s\n", seedUsed.c_str());
    std::fflush(notes);

    ProgressBar bar(stderr, isatty(fileno(stderr)) == 1, "generating");
    std::unique_ptr<VimbleMap> map;
    std::vector<engine::LogLine> warnings;
    {
        engine::LogCapture log;
        map = generator.Generate([&](float v) { bar.Report(v); });
        warnings = log.Lines();
    }
    bar.Finish();
    if (!warnings.empty()) {
        for (const auto& line : warnings)
            std::fprintf(stderr, "vimble: %s\n", line.text.c_str());
        throw CommandError("generation failed; no map written");
    }
    std::fprintf(WriteMap(*map, output, store), "%s: \"%s\", %d blocks in %d layers, digest %s\n",
                 output.c_str(), map->name.c_str(), map->GetBlockCount(), map->LayerCount(),
                 MapDigestHex(*map).c_str());
    return 0;
}

int Info(engine::content::AssetStore& store, const std::string& file) {
    const auto map = VimbleMapFile::Load(file, store);
    std::printf("%s: map \"%s\", %d layers, %d blocks, digest %s\n", file.c_str(), map->name.c_str(),
                map->LayerCount(), map->GetBlockCount(), MapDigestHex(*map).c_str());
    for (int i = 0; i < map->LayerCount(); ++i) {
        const VimbleLayer* layer = (*map)[i];
        if (!layer) {
            std::printf("  layer %d: missing\n", i);
            continue;
        }
        Vector3Int lo(INT_MAX), hi(INT_MIN);
        int present = 0;
        for (const auto& b : layer->Blocks) {
            if (!b) continue;
            ++present;
            lo = glm::min(lo, b->Position());
            hi = glm::max(hi, b->Position());
        }
        std::printf("  layer %d \"%s\"%s: %d blocks", i, layer->LayerName.c_str(),
                    layer->Visible ? "" : " (hidden)", layer->BlockCount());
        if (present != layer->BlockCount()) std::printf(" (%d missing)", layer->BlockCount() - present);
        if (present > 0) std::printf(", x %d..%d, y %d..%d, z %d..%d", lo.x, hi.x, lo.y, hi.y, lo.z, hi.z);
        std::printf("\n");
    }
    const Bounds bounds = map->GetMapBounds(1.0f);
    std::printf("  bounds at cell size 1: min (%g, %g, %g), max (%g, %g, %g)\n", bounds.min().x,
                bounds.min().y, bounds.min().z, bounds.max().x, bounds.max().y, bounds.max().z);
    return 0;
}

int Convert(engine::content::AssetStore& store, const std::string& in, const std::string& out) {
    OutputFile::Check(out);
    const auto map = VimbleMapFile::Load(in, store);
    std::fprintf(WriteMap(*map, out, store), "%s: %d blocks in %d layers, digest %s\n", out.c_str(),
                 map->GetBlockCount(), map->LayerCount(), MapDigestHex(*map).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file size limit a write then fails with a reason the tool can report, and the temporary
    // file is removed, instead of the process being killed halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{
        "The block-map toolkit: generate maps from a seed and settings, describe, draw and edit them, and "
        "take them to other tools."};
    app.require_subcommand(1);
    std::string contentDir;
    app.add_option("--content", contentDir, "Content folder that asset references in settings point into")
        ->check(CLI::ExistingDirectory);

    CLI::App* generate = app.add_subcommand("generate", "Generate a map from generator settings and a seed");
    std::string settings, seedFile, output;
    int32_t seedNumber = 0;
    generate->add_option("--settings", settings, "JSON object of generator fields (m_SizeX, m_Items, ...)")
        ->required()
        ->check(CLI::ExistingFile);
    CLI::Option_group* seed = generate->add_option_group(
        "seed", "Where the seed comes from (at most one; without either, the settings' m_Seed)");
    CLI::Option* seedFileOption =
        seed->add_option("--seed-file", seedFile, "Raw seed bytes, one per column (SizeX x SizeY)")
            ->check(CLI::ExistingFile);
    CLI::Option* seedRandomOption = seed->add_option(
        "--seed-random", seedNumber, "Seed the shared random generator with N and draw a new seed from it");
    seed->require_option(0, 1);
    generate
        ->add_option("-o,--output", output,
                     "Map file to write (.vmap: binary, else JSON; - for standard output)")
        ->required()
        ->check(CommandLine::NotEmpty());

    CLI::App* info = app.add_subcommand("info", "Print a map's layers, block counts and bounds");
    std::string mapFile;
    info->add_option("map", mapFile, "Map file (JSON or .vmap)")->required()->check(CLI::ExistingFile);

    CLI::App* convert = app.add_subcommand("convert", "Rewrite a map in the form its new name asks for");
    std::string convertIn, convertOut;
    convert->add_option("input", convertIn, "Map file to read")->required()->check(CLI::ExistingFile);
    convert
        ->add_option("output", convertOut,
                     "Map file to write (.vmap: binary, else JSON; - for standard output)")
        ->required()
        ->check(CommandLine::NotEmpty());

    RenderCommand render(app);
    ViewCommand view(app);
    const std::string defaultPalette = PaletteFile::kDefaultPalette;
    ExportCommands exports(app, defaultPalette);
    StudioCommand studio(app, defaultPalette);

    // CLI11 takes an unknown word for a missing subcommand; name it instead.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--content") {
            ++i;  // its value
            continue;
        }
        if (arg.starts_with("-")) continue;
        std::string known;
        bool found = false;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            found = found || sub->check_name(arg);
            known += (known.empty() ? "" : ", ") + sub->get_name();
        }
        if (!found) {
            std::fprintf(stderr, "vimble: unknown subcommand '%s' (known: %s)\n", arg.c_str(), known.c_str());
            return 2;
        }
        break;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Prints the usage message (or the help, which is no failure).
        return app.exit(e) == 0 ? 0 : 2;
    }

    try {
        RegisterVimbleCoreTypes();
        engine::content::AssetStore store(contentDir.empty() ? engine::Application::ContentFolder()
                                                             : std::filesystem::path(contentDir));
        if (*generate)
            return Generate(store, settings, seedFileOption->count() ? seedFile : std::string(),
                            seedRandomOption->count() ? std::optional<int32_t>(seedNumber) : std::nullopt,
                            output);
        if (*info) return Info(store, mapFile);
        if (*convert) return Convert(store, convertIn, convertOut);
        if (render.chosen()) return render.Run(store);
        if (view.chosen()) return view.Run(store);
        if (exports.Chosen()) return exports.Run(store);
        if (studio.Chosen()) return studio.Run(store);
    } catch (const CommandError& e) {
        std::fprintf(stderr, "vimble: %s\n", e.what());
        return e.status;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vimble: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vimble: %s\n", e.what());
        return 1;
    }
    return 2;
}
