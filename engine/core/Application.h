#pragma once
// Where the application keeps its files.

#include <filesystem>
#include <string>

namespace engine {

class Application {
  public:
    // The persistent data folder, made on first use. Chosen in this order: SetPersistentDataPath
    // (the --data-dir option), the FIREBRIGADE_DATA_DIR environment variable, $XDG_DATA_HOME/firebrigade,
    // ~/.local/share/firebrigade, and ./firebrigade-data as a last resort.
    static std::string persistentDataPath();
    static void SetPersistentDataPath(const std::filesystem::path& path);

    // The content folder: SetContentPath, FIREBRIGADE_CONTENT_DIR, or the source tree's content/.
    static std::filesystem::path contentPath();
    static void SetContentPath(const std::filesystem::path& path);
};

}  // namespace engine
