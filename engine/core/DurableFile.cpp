#include "engine/core/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Linux gives up on a chain of links at 40; so does Target.
constexpr int kMaxLinks = 40;

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}
DurableFile::FaultHook& Hook() {
    static DurableFile::FaultHook hook;
    return hook;
}

int Fault(DurableFile::Step step, const fs::path& file) {
    DurableFile::FaultHook hook;
    {
        std::lock_guard lock(HookMutex());
        hook = Hook();
    }
    return hook ? hook(step, file) : 0;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

std::string NotRegular(const fs::path& file, mode_t mode) {
    return fmt::format("{} is {}, not a regular file", file.string(), KindOf(mode));
}

void Say(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Reason(int error) {
    return std::strerror(error);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes a rename in `folder` durable. Some file systems cannot flush a folder; the rename has happened
// either way, so a failure here changes nothing for the caller.
void SyncFolder(const fs::path& folder) {
    const fs::path path = folder.empty() ? fs::path(".") : folder;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

DurableFile::ReadResult DurableFile::Read(const fs::path& file, std::size_t maxBytes) {
    ReadResult result;
    auto fail = [&](ReadStatus status, std::string error) {
        result.status = status;
        result.error = std::move(error);
        result.bytes.clear();
        return result;
    };
    auto failErrno = [&](int error) {
        const bool missing = error == ENOENT || error == ENOTDIR;
        return fail(missing ? ReadStatus::Missing : ReadStatus::Failed,
                    fmt::format("cannot read {}: {}", file.string(), Reason(error)));
    };

    // Looked at before it is opened: opening a device can do things of its own.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return failErrno(errno);
    if (!S_ISREG(st.st_mode)) return fail(ReadStatus::NotRegular, NotRegular(file, st.st_mode));

    // Non-blocking, in case something else took the file's place since: a FIFO would wait for a writer.
    if (const int injected = Fault(Step::Open, file); injected > 0) return failErrno(injected);
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failErrno(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return failErrno(errno);
    if (!S_ISREG(st.st_mode)) return fail(ReadStatus::NotRegular, NotRegular(file, st.st_mode));

    // One byte more than the limit is read to tell a file of exactly the limit from a larger one.
    if (const int injected = Fault(Step::ReadBytes, file); injected > 0) return failErrno(injected);
    char buffer[8192];
    while (result.bytes.size() <= maxBytes) {
        const std::size_t wanted = std::min(sizeof buffer, maxBytes + 1 - result.bytes.size());
        const ssize_t n = ::read(fd, buffer, wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failErrno(errno);
        if (n == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (result.bytes.size() > maxBytes) {
        result.bytes.resize(maxBytes);
        result.status = ReadStatus::TooLarge;
        result.error = fmt::format("{} is larger than the {} bytes it may hold", file.string(), maxBytes);
        return result;
    }
    result.status = ReadStatus::Read;
    return result;
}

fs::path DurableFile::Target(const fs::path& file) {
    fs::path path = file;
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

namespace {

// What a write to `file` finds before it starts.
struct Destination {
    fs::path target;  // the file replaced: `file` or the end of its links
    bool exists = false;
    struct stat st {};
};

// False, with the reason, when what lies at the target must not be replaced.
bool Inspect(const fs::path& file, Destination& d, std::string* error) {
    if (file.empty()) {
        Say(error, "cannot write a file without a name: the name is empty");
        return false;
    }
    d.target = DurableFile::Target(file);
    d.exists = ::lstat(d.target.c_str(), &d.st) == 0;
    if (!d.exists && errno != ENOENT) {
        Say(error, fmt::format("cannot write {}: {}", d.target.string(), Reason(errno)));
        return false;
    }
    if (d.exists && S_ISLNK(d.st.st_mode)) {
        Say(error, fmt::format("cannot write {}: {}", file.string(), Reason(ELOOP)));
        return false;
    }
    if (d.exists && !S_ISREG(d.st.st_mode)) {
        Say(error, NotRegular(d.target, d.st.st_mode) + "; it is left as it is");
        return false;
    }
    return true;
}

fs::path TemporaryOf(const fs::path& target) {
    fs::path temporary = target;
    temporary += ".tmp";
    return temporary;
}

std::string CannotCreate(const fs::path& target, const fs::path& temporary, int code) {
    return fmt::format("{}: cannot create {}: {}", target.string(), temporary.filename().string(),
                       Reason(code));
}

}  // namespace

bool DurableFile::CheckWrite(const fs::path& file, std::string* error) {
    Destination d;
    if (!Inspect(file, d, error)) return false;
    // Write removes a temporary file left by a crash, which fails only for a folder, and creates a new
    // one, which needs the right to write in the folder (and a folder that is there).
    const fs::path temporary = TemporaryOf(d.target);
    const fs::path folder = d.target.parent_path().empty() ? fs::path(".") : d.target.parent_path();
    struct stat left {};
    int code = 0;
    if (::lstat(temporary.c_str(), &left) == 0 && S_ISDIR(left.st_mode))
        code = EISDIR;
    else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        code = errno;
    if (code != 0) {
        Say(error, CannotCreate(d.target, temporary, code));
        return false;
    }
    if (error) error->clear();
    return true;
}

bool DurableFile::Write(const fs::path& file, std::string_view bytes, unsigned mode, std::string* error) {
    Destination d;
    if (!Inspect(file, d, error)) return false;
    const fs::path& target = d.target;
    const bool exists = d.exists;
    const struct stat& st = d.st;
    const fs::path temporary = TemporaryOf(target);
    int fd = -1;
    bool created = false;
    // The hook's error for a step, or the system's when the step itself fails.
    auto run = [&](Step which, auto&& op) {
        int code = Fault(which, temporary);
        if (code == 0 && !op()) code = errno != 0 ? errno : EIO;
        return code;
    };
    auto failed = [&](int code, const std::string& what) {
        if (fd >= 0) ::close(fd);
        if (code == kStopHere) {
            Say(error, fmt::format("{}: stopped before: {}", target.string(), what));
            return false;
        }
        if (created) ::unlink(temporary.c_str());
        Say(error, fmt::format("{}: {}: {}", target.string(), what, Reason(code)));
        return false;
    };

    // A temporary file left by a crash is replaced. Creating it exclusively never follows a link that
    // someone put in its place; a replaced file keeps its mode, which the umask must not narrow.
    int code = run(Step::Create, [&] {
        if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return false;
        const mode_t newMode = exists ? (st.st_mode & 07777) : static_cast<mode_t>(mode);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
        if (fd < 0) return false;
        created = true;
        if (exists) ::fchmod(fd, newMode);
        return true;
    });
    if (code != 0) return failed(code, "cannot create " + temporary.filename().string());
    code = run(Step::WriteBytes, [&] { return WriteAll(fd, bytes); });
    if (code != 0) return failed(code, "writing failed");
    code = run(Step::Flush, [&] { return ::fsync(fd) == 0; });
    if (code != 0) return failed(code, "flushing to the disk failed");
    code = run(Step::Close, [&] {
        const int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    });
    if (code != 0) return failed(code, "closing failed");
    code = run(Step::Replace, [&] { return ::rename(temporary.c_str(), target.c_str()) == 0; });
    if (code != 0) return failed(code, "cannot replace the file");
    SyncFolder(target.parent_path());
    if (error) error->clear();
    return true;
}

fs::path DurableFile::KeepAside(const fs::path& file, std::string* error) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = file.string() + ".corrupt-" + stamp;
    std::string aside = base;
    struct stat st {};
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n)
        aside = base + "-" + std::to_string(n);
    int code = std::max(0, Fault(Step::KeepAside, file));
    if (code == 0 && ::rename(file.c_str(), aside.c_str()) != 0) code = errno;
    if (code != 0) {
        Say(error, fmt::format("cannot rename {} to {}: {}", file.string(),
                               fs::path(aside).filename().string(), Reason(code)));
        return {};
    }
    SyncFolder(file.parent_path());
    if (error) error->clear();
    return aside;
}

void DurableFile::SetFaultHook(FaultHook hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
}

}  // namespace engine
