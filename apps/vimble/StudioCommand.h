#pragma once
// `vimble studio [MAP]`: the toolkit's window to generate, watch, edit and save maps.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/platform/WindowOptions.h"

namespace CLI {
class App;
}
namespace engine::content {
class AssetStore;
}

class StudioCommand {
  public:
    StudioCommand(CLI::App& app, const std::string& defaultPalette);
    bool Chosen() const;
    int Run(engine::content::AssetStore& store);

  private:
    CLI::App* command_ = nullptr;
    std::string map_, palette_, settings_, output_, script_, session_;
    int32_t seed_ = 0;
    bool seeded_ = false;
    engine::platform::WindowOptions window_;
};
