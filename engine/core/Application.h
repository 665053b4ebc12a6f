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

    // The content folder: SetContentFolder (the --content-dir option), FIREBRIGADE_CONTENT_DIR, or
    // share/firebrigade/content in the running program's folder or the nearest folder above it that
    // has one (an installed tree, or the build tree's link to the source tree's content), else ./content.
    static std::filesystem::path ContentFolder();
    static void SetContentFolder(const std::filesystem::path& path);
};

}  // namespace engine
