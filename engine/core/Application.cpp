#include "engine/core/Application.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"

#ifndef FB_DEFAULT_CONTENT_DIR
#define FB_DEFAULT_CONTENT_DIR "content"
#endif

namespace engine {
namespace {
struct Paths {
    std::mutex mutex;
    std::filesystem::path data;
    std::filesystem::path content;
};
Paths& State() {
    static Paths p;
    return p;
}

std::filesystem::path DefaultDataPath() {
    if (const char* env = std::getenv("FIREBRIGADE_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "firebrigade";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "firebrigade";
    return "firebrigade-data";
}
}  // namespace

std::string Application::DataFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.data.empty()) s.data = DefaultDataPath();
    std::error_code ec;
    std::filesystem::create_directories(s.data, ec);
    if (ec) Log::Warning("Cannot make the data folder " + s.data.string() + ": " + ec.message());
    std::string path = s.data.string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void Application::SetDataFolder(const std::filesystem::path& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.data = path;
}

std::filesystem::path Application::ContentFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.content.empty()) {
        if (const char* env = std::getenv("FIREBRIGADE_CONTENT_DIR"); env && *env)
            s.content = env;
        else
            s.content = FB_DEFAULT_CONTENT_DIR;
    }
    return s.content;
}

void Application::SetContentFolder(const std::filesystem::path& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.content = path;
}

}  // namespace engine
