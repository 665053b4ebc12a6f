#include "engine/core/Application.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"

#ifndef FB_CONTENT_DIR_NAME
#define FB_CONTENT_DIR_NAME "share/firebrigade/content"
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

// An installed tree keeps the content in <prefix>/share/firebrigade/content beside <prefix>/bin, and a
// build tree has a link of that name to the source tree's content, so the folder is looked for above the
// running program rather than in the working folder: a copied or installed tree runs from anywhere.
std::filesystem::path ContentBesideProgram() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (std::filesystem::path dir = program.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        const std::filesystem::path candidate = dir / FB_CONTENT_DIR_NAME;
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
        if (dir == dir.root_path()) break;
    }
    Log::Warning("No content folder (" FB_CONTENT_DIR_NAME ") above " + program.parent_path().string() +
                 "; using ./content (--content-dir or FIREBRIGADE_CONTENT_DIR choose another)");
    return {};
}
}  // namespace

std::string Application::DataFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.data.empty()) s.data = kLastResortDataFolder;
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
        else if (auto beside = ContentBesideProgram(); !beside.empty())
            s.content = std::move(beside);
        else
            s.content = "content";
    }
    return s.content;
}

void Application::SetContentFolder(const std::filesystem::path& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.content = path;
}

}  // namespace engine
