#pragma once
// Where the program keeps what it saves (progress, settings, queued analytics) on this platform. On
// the desktop: the folder the user names (a --data-dir option), else FIREBRIGADE_DATA_DIR, else
// $XDG_DATA_HOME/firebrigade, ~/.local/share/firebrigade, and ./firebrigade-data as a last resort.
// A program chooses it once at start-up; the rest of the code asks engine::Application::DataFolder().

#include <filesystem>
#include <string>

namespace engine::platform {

// The folder used when the user names none.
std::filesystem::path DefaultDataFolder();
// Whether the user chose the folder: `named` is not empty, or the environment names one.
bool DataFolderChosenByUser(const std::string& named);
// Sets Application's data folder for this run: `named` when it is not empty, else the default.
void UseDataFolder(const std::string& named = {});

}  // namespace engine::platform
