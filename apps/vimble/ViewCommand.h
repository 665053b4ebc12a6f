#pragma once
// `vimble view MAP [--palette P] [--develop]`: a window to orbit, pan and zoom round a map. The
// renderer runs in Release mode (the finished look) unless --develop asks for the editing mode (edit
// colliders on every block, adaptive blocks showing their default look, layer fixing at work).
// --offscreen, --frames and --screenshot draw without a display, for checks and pictures.

#include <CLI/CLI.hpp>
#include <string>

namespace engine::content {
class AssetStore;
}

class ViewCommand {
  public:
    explicit ViewCommand(CLI::App& app);
    bool chosen() const { return command_->parsed(); }
    // Exit status: 0 closed, 1 a file could not be read or no window could be opened.
    int Run(engine::content::AssetStore& store) const;

  private:
    CLI::App* command_;
    std::string map_, palette_, screenshot_;
    bool develop_ = false, offscreen_ = false;
    int frames_ = 0, width_ = 960, height_ = 540;
};
