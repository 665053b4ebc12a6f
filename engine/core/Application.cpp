#include "engine/core/Application.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
    std::filesystem::path told;  // the data folder whose problem has been told
};
// A local static is built on the first call, so this also works from the initialisers of other
// static objects.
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

// Once per folder: what is saved goes there all through a run, and so would the warning.
void TellDataFolderProblem(Paths& s, const std::string& what) {
    if (s.told == s.data) return;
    s.told = s.data;
    Log::Warning("The data folder " + s.data.string() + " " + what +
                 ": progress, settings and queued analytics are not kept in this run");
}

bool MakeDataFolder(Paths& s) {
    if (s.data.empty()) s.data = Application::kLastResortDataFolder;
    std::error_code ec;
    std::filesystem::create_directories(s.data, ec);
    if (ec) TellDataFolderProblem(s, "cannot be made (" + ec.message() + ")");
    return !ec;
}
}  // namespace

std::string Application::DataFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    MakeDataFolder(s);
    std::string path = s.data.string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool Application::DataFolderWritable() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!MakeDataFolder(s)) return false;
    const std::filesystem::path probe = s.data / (".write-check-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        TellDataFolderProblem(s, std::string("cannot be written (") + std::strerror(errno) + ")");
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool Application::InToldDataFolder(const std::filesystem::path& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.told.empty()) return false;
    const std::filesystem::path folder = s.told.lexically_normal(), file = path.lexically_normal();
    auto f = folder.begin();
    for (auto p = file.begin(); f != folder.end() && !f->empty(); ++f, ++p)
        if (p == file.end() || *p != *f) return false;
    return true;
}

void Application::SetDataFolder(const std::filesystem::path& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // An empty path makes the next DataFolder call choose the default again.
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
