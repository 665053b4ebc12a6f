#pragma once
// Where the application keeps its files.

#include <filesystem>
#include <string>

namespace engine {

class Application {
  public:
    // The persistent data folder, made on first use: the one SetDataFolder chose. Programs choose it
    // at start-up with the platform's rules (engine/platform/DataFolder.h: --data-dir,
    // FIREBRIGADE_DATA_DIR, the per-user folder); before any choice it is kLastResortDataFolder.
    // A folder that cannot be made is told once (a warning saying that nothing of the run is kept),
    // not at every use.
    static std::string DataFolder();
    static void SetDataFolder(const std::filesystem::path& path);
    // Makes the data folder and tries to write a file in it (and removes it again): whether what the
    // program saves can be kept there. A folder that cannot be written is told once, as above.
    static bool DataFolderWritable();
    // Whether `path` lies in a data folder already told to be unusable: writers there say nothing more
    // of their own failures (the one warning covers them).
    static bool InToldDataFolder(const std::filesystem::path& path);
    static constexpr const char* kLastResortDataFolder = "firebrigade-data";

    // The content folder: SetContentFolder (the --content-dir option), FIREBRIGADE_CONTENT_DIR, or
    // share/firebrigade/content in the running program's folder or the nearest folder above it that
    // has one (an installed tree, or the build tree's link to the source tree's content), else ./content.
    static std::filesystem::path ContentFolder();
    static void SetContentFolder(const std::filesystem::path& path);
};

}  // namespace engine
