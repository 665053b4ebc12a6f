#pragma once
// `vimble render MAP [--palette P] -o FILE.png [--width W] [--height H] [--camera iso|top|front]`:
// draws a map offscreen, framed whole, into a PNG. Needs no display (SDL's offscreen driver).

#include <CLI/CLI.hpp>
#include <string>

namespace engine::content {
class AssetStore;
}

class RenderCommand {
  public:
    explicit RenderCommand(CLI::App& app);
    bool chosen() const { return command_->parsed(); }
    // Exit status: 0 written, 1 a file could not be read or the picture not be drawn.
    int Run(engine::content::AssetStore& store) const;

  private:
    CLI::App* command_;
    std::string map_, palette_, output_, camera_ = "iso";
    int width_ = 960, height_ = 540;
};
