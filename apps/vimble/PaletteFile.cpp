#include "PaletteFile.h"

#include <filesystem>

#include "blockmap/core/VimblePalette.h"
#include "engine/content/AssetStore.h"
#include "engine/core/ContentError.h"

using VimbleMapEditor::Core::VimblePalette;
namespace fs = std::filesystem;

PaletteFile::PaletteFile(engine::content::AssetStore& store, const std::string& requested) {
    const std::string file = requested.empty() ? kDefaultPalette : requested;
    // A palette inside the content folder is loaded through the store, so that it is shared and named
    // by its content path like every asset that refers to it; any other file is read as it is.
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(store.root(), ec);
    const fs::path full = fs::weakly_canonical(file, ec);
    const fs::path relative = full.lexically_relative(root);
    if (!fs::exists(file) || (!relative.empty() && *relative.begin() != "..")) {
        palette_ = &store.LoadAsset<VimblePalette>(fs::exists(file) ? relative.generic_string() : file);
        return;
    }
    std::unique_ptr<engine::DataAsset> asset = store.ReadFile(file);
    auto* read = dynamic_cast<VimblePalette*>(asset.get());
    if (!read) throw engine::ContentError(file + ": not a palette (a VimblePalette data asset)");
    asset.release();
    own_.reset(read);
    palette_ = read;
}

PaletteFile::~PaletteFile() = default;
