#pragma once
// The palette the tool's commands take with --palette: a content path, a file inside the content
// folder, or a palette file anywhere else whose templates are content paths.

#include <memory>
#include <string>

namespace engine::content {
class AssetStore;
}
namespace VimbleMapEditor::Core {
class VimblePalette;
}

class PaletteFile {
  public:
    // The default palette, shipped with the content.
    static constexpr const char* kDefaultPalette = "vimble/default-palette.json";

    // Reads `file` (empty: the default palette). Throws engine::ContentError naming the file.
    PaletteFile(engine::content::AssetStore& store, const std::string& file);
    ~PaletteFile();
    PaletteFile(const PaletteFile&) = delete;
    PaletteFile& operator=(const PaletteFile&) = delete;

    // Lives as long as this object (or the store, for a palette of the content folder).
    VimbleMapEditor::Core::VimblePalette& palette() const { return *palette_; }

  private:
    std::unique_ptr<VimbleMapEditor::Core::VimblePalette> own_;
    VimbleMapEditor::Core::VimblePalette* palette_ = nullptr;
};
