/*
 * Picks the folder for saved data from an explicit name or the environment and hands it to
 * Application.
 */
#include "engine/platform/DataFolder.h"

#include <cstdlib>

#include "engine/core/Application.h"

namespace engine::platform {
namespace {

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset; otherwise an empty XDG_DATA_HOME would
    // give a relative path.
    return value && *value ? value : nullptr;
}

}  // namespace

std::filesystem::path DefaultDataFolder() {
    if (const char* env = Environment("FIREBRIGADE_DATA_DIR")) return env;
    if (const char* xdg = Environment("XDG_DATA_HOME")) return std::filesystem::path(xdg) / "firebrigade";
    if (const char* home = Environment("HOME"))
        return std::filesystem::path(home) / ".local" / "share" / "firebrigade";
    return Application::kLastResortDataFolder;
}

bool DataFolderChosenByUser(const std::string& named) {
    // XDG_DATA_HOME and HOME do not count as a choice here, though they do shape the default.
    return !named.empty() || Environment("FIREBRIGADE_DATA_DIR");
}

void UseDataFolder(const std::string& named) {
    Application::SetDataFolder(named.empty() ? DefaultDataFolder() : std::filesystem::path(named));
}

}  // namespace engine::platform
