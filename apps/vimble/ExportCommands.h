#pragma once
// `vimble export MAP [--palette P] [--format F] -o FILE [--merge | --instance]` (F one of the formats of
// blockmap/export/ExportFormats.cpp, by default the one FILE's extension names) and
// `vimble import FILE.vox -o MAP`.

#include <string>

namespace CLI {
class App;
}
namespace engine::content {
class AssetStore;
}
namespace VimbleMapEditor::Export {
struct ExportFormat;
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
    // The format asked for, or named by the output's extension; throws CommandError (bad arguments)
    // when there is none, or when the output's name is not one of the format's.
    const VimbleMapEditor::Export::ExportFormat& Format() const;
    int Import(engine::content::AssetStore& store);

    CLI::App* export_ = nullptr;
    CLI::App* import_ = nullptr;
    std::string map_, palette_, format_, output_, voxFile_, importOutput_;
    float cellSize_ = 1;
    bool merge_ = false, instance_ = false;
};
