#pragma once
// Where the application keeps its files.

#include <filesystem>
#include <string>

namespace engine {

class Application {
  public:
    // The persistent data folder, made on first use. Chosen in this order: SetDataFolder
    // (the --data-dir option), the FIREBRIGADE_DATA_DIR environment variable, $XDG_DATA_HOME/firebrigade,
    // ~/.local/share/firebrigade, and ./firebrigade-data as a last resort.
    static std::string DataFolder();
    static void SetDataFolder(const std::filesystem::path& path);

    // The content folder: SetContentFolder, FIREBRIGADE_CONTENT_DIR, or the source tree's content/.
    static std::filesystem::path ContentFolder();
    static void SetContentFolder(const std::filesystem::path& path);
};

}  // namespace engine
