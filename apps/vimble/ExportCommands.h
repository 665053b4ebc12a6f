#pragma once
// `vimble export MAP [--palette P] --format F -o FILE` (F one of the formats of
// blockmap/export/ExportFormats.cpp) and `vimble import FILE.vox -o MAP`.

#include <string>

namespace CLI {
class App;
}
namespace engine::content {
class AssetStore;
}

class ExportCommands {
  public:
    explicit ExportCommands(CLI::App& app, const std::string& defaultPalette);
    bool Chosen() const;
    // Throws engine::ContentError for a map or file whose content is wrong and CommandError for files
    // that cannot be read or written (the message names them).
    int Run(engine::content::AssetStore& store);

  private:
    int Export(engine::content::AssetStore& store);
    int Import(engine::content::AssetStore& store);

    CLI::App* export_ = nullptr;
    CLI::App* import_ = nullptr;
    std::string map_, palette_, format_, output_, voxFile_, importOutput_;
    float cellSize_ = 1;
};
