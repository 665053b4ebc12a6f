#pragma once
// Files that must survive crashes, kills and full disks: progress, ids, cursors, saved assets.
//
// Reading never blocks and never reads without bound: the file is opened non-blocking, read only when
// it is a regular file (a FIFO, a device or a folder in its place is reported, not read) and only up
// to a size limit.
//
// Writing never changes the file in place. The new content goes to `<name>.tmp` beside the file, is
// flushed to the disk, renamed over the file, and the folder is flushed, so that after a crash at any
// moment the file holds either the old or the new content. A write that fails leaves the old file as
// it was, removes the temporary file and says why, with the system's reason. A symbolic link is
// followed: its target is replaced in the target's own folder and the link stays. A path that exists
// and is not a regular file is never replaced.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class DurableFile {
  public:
    enum class ReadStatus {
        Read,        // `bytes` holds the whole file
        Missing,     // nothing at the path (or a folder on the way is missing or is a file)
        NotRegular,  // a folder, FIFO, device or socket is in the file's place
        TooLarge,    // a regular file larger than the limit; `bytes` holds its first `maxBytes`
        Failed,      // the system refused (permissions, too many open files, a disk error, ...)
    };
    struct ReadResult {
        ReadStatus status = ReadStatus::Failed;
        std::string bytes;
        // Why the file was not read, with the system's reason; empty when it was.
        std::string error;

        bool ok() const { return status == ReadStatus::Read; }
    };

    static ReadResult Read(const std::filesystem::path& file, std::size_t maxBytes);

    static constexpr unsigned kDefaultMode = 0644;

    // Replaces `file` with `bytes` as described above. A new file gets `mode` (less the umask); a
    // replaced one keeps its own mode. False, with the reason in `error`, when the old file is kept.
    static bool Write(const std::filesystem::path& file, std::string_view bytes, unsigned mode = kDefaultMode,
                      std::string* error = nullptr);

    // Whether Write could replace `file` now, without writing anything: what lies at the path (or at
    // the end of its links) is a regular file or nothing, and the temporary file could be made in its
    // folder. False, with the reason Write would give, when it could not. Lets long work that ends in a
    // write find a bad output before it starts; the write may still fail later (a full disk, a
    // changed folder).
    static bool CheckWrite(const std::filesystem::path& file, std::string* error = nullptr);

    // Renames a damaged file to `<name>.corrupt-<UTC time>` (with -2, -3 ... when that name is taken)
    // and returns the new path; an empty path, with the reason in `error`, when it cannot be moved.
    static std::filesystem::path KeepAside(const std::filesystem::path& file, std::string* error = nullptr);

    // The file a write to `file` replaces: `file` itself, or the end of its chain of symbolic links.
    static std::filesystem::path Target(const std::filesystem::path& file);

    // ---- for tests

    // The steps of reading, keeping aside and writing.
    enum class Step { Open, ReadBytes, KeepAside, Create, WriteBytes, Flush, Close, Replace };
    // Returned by a fault hook to stop a write just there, as if the process had died: nothing is
    // cleaned up, the temporary file stays as it is.
    static constexpr int kStopHere = -1;
    // Called before each step with the step and the file it works on (the temporary file for the steps
    // of a write). 0 lets the step run; an error number (EACCES, EMFILE, ENOSPC, EIO, ...) makes the
    // step fail with that error, as the system would; kStopHere stops a write. Any thread may read or
    // write, so the hook may be called from any.
    using FaultHook = std::function<int(Step step, const std::filesystem::path& file)>;
    static void SetFaultHook(FaultHook hook);
};

}  // namespace engine
