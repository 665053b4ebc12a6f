#pragma once
// `vimble export MAP [--palette P] --format vox|gltf|obj -o FILE` and `vimble import FILE.vox -o MAP`.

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
    // Throws for files that cannot be read or written (the message names them).
    int Run(engine::content::AssetStore& store);

  private:
    int Export(engine::content::AssetStore& store);
    int Import(engine::content::AssetStore& store);

    CLI::App* export_ = nullptr;
    CLI::App* import_ = nullptr;
    std::string map_, palette_, format_, output_, voxFile_, importOutput_;
    float cellSize_ = 1;
};
