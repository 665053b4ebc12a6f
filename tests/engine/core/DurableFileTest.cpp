// Reading with a limit, replacing files durably, keeping damaged ones aside.
#include "engine/core/DurableFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/engine/core/TempFolder.h"

namespace {

using engine::DurableFile;
namespace fs = std::filesystem;
using Status = DurableFile::ReadStatus;

// The stream is a temporary that ends with the statement, so the bytes are flushed and the file
// closed before the next line looks at it. Truncating means the file holds exactly `text`
// afterwards, whatever it held before.
void Put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}
// A file that cannot be opened reads as an empty string, so a missing file fails the comparison
// with the expected content instead of throwing.
std::string Get(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DurableFileTest : public ::testing::Test {
  protected:
    // The hook is static and outlives the fixture. Clearing it here also covers tests that an
    // ASSERT ends early; otherwise the next test would meet this one's faults.
    void TearDown() override { DurableFile::SetFaultHook({}); }

    fs::path Path(const std::string& name) const { return folder.Path() / name; }
    // Names in the folder, so that a test sees every temporary file left behind.
    std::vector<std::string> Names() const {
        // Only the top level is listed. In the case that writes through a link to `real/map` this
        // gives `out` and `real`, so a temporary inside `real` has to be looked for by its own
        // path.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order. The expected lists in the tests are written in
        // sorted order to match.
        std::sort(names.begin(), names.end());
        return names;
    }
    static unsigned ModeOf(const fs::path& file) {
        // Zeroed, so that a failed stat gives mode 0, which matches none of the modes the tests
        // expect.
        struct stat st {};
        ::stat(file.c_str(), &st);
        // Drops the file type and keeps the permission bits: a regular file's 0100664 becomes
        // 0664.
        return st.st_mode & 07777;
    }

    testing_support::TempFolder folder;
};

TEST_F(DurableFileTest, ReadsOnlyRegularFilesUpToTheLimitAndNeverWaits) {
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& dir)> make;
        Status status;
        std::string bytes;
    };
    // The one-line makers use the comma operator: the left side prepares the folder, the right
    // side is the path handed to Read. The limit is 8 bytes for every case, so "12345678" just
    // fits and "123456789" is one too many.
    const Case cases[] = {
        {"a file", [](const fs::path& d) { return Put(d / "f", "hello"), d / "f"; }, Status::Read, "hello"},
        {"an empty file", [](const fs::path& d) { return Put(d / "f", ""), d / "f"; }, Status::Read, ""},
        {"exactly the limit", [](const fs::path& d) { return Put(d / "f", "12345678"), d / "f"; },
         Status::Read, "12345678"},
        {"one byte over: only the start is read",
         [](const fs::path& d) { return Put(d / "f", "123456789"), d / "f"; }, Status::TooLarge, "12345678"},
        {"a link to a file",
         [](const fs::path& d) {
             Put(d / "f", "linked");
             // A relative target is resolved from the folder that holds the link, not from the
             // working folder.
             fs::create_symlink("f", d / "link");
             return d / "link";
         },
         Status::Read, "linked"},
        {"nothing", [](const fs::path& d) { return d / "none"; }, Status::Missing, ""},
        {"a missing folder on the way", [](const fs::path& d) { return d / "none" / "f"; }, Status::Missing,
         ""},
        {"a file as a folder on the way", [](const fs::path& d) { return Put(d / "f", "x"), d / "f" / "g"; },
         Status::Missing, ""},
        {"a folder", [](const fs::path& d) { return fs::create_directory(d / "d"), d / "d"; },
         Status::NotRegular, ""},
        // Opening a FIFO for reading without a writer blocks unless it is opened non-blocking.
        {"a FIFO", [](const fs::path& d) { return ::mkfifo((d / "p").c_str(), 0600), d / "p"; },
         Status::NotRegular, ""},
        {"an endless device", [](const fs::path&) { return fs::path("/dev/zero"); }, Status::NotRegular, ""},
        {"a link to a FIFO",
         [](const fs::path& d) {
             ::mkfifo((d / "p").c_str(), 0600);
             fs::create_symlink("p", d / "link");
             return d / "link";
         },
         Status::NotRegular, ""},
    };
    for (const auto& c : cases) {
        // The cases reuse names such as `f`, `p` and `link`, and making a link where one exists
        // would throw. Each case therefore starts from an empty folder.
        fs::remove_all(folder.Path());
        fs::create_directory(folder.Path());
        const fs::path file = c.make(folder.Path());
        const auto result = DurableFile::Read(file, 8);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.error;
        EXPECT_EQ(result.bytes, c.bytes) << c.what;
        // TooLarge is the one status here that comes with both bytes and an error, so callers
        // cannot take non-empty bytes as a sign of success.
        EXPECT_EQ(result.error.empty(), c.status == Status::Read) << c.what;
        EXPECT_EQ(result.ok(), c.status == Status::Read) << c.what;
        // The message has to name the path as it was asked for: for the link to a FIFO that is
        // `link`, not `p`.
        if (c.status != Status::Read) {
            EXPECT_NE(result.error.find(file.string()), std::string::npos) << c.what << ": " << result.error;
        }
    }
}

TEST_F(DurableFileTest, ReadErrorsCarryTheSystemsReason) {
    Put(Path("f"), "data");
    for (auto [step, code] :
         {std::pair{DurableFile::Step::Open, EMFILE}, {DurableFile::Step::ReadBytes, EIO}}) {
        // The hook's answer is taken as the errno of the step, and 0 lets the step go ahead. The
        // values are copied in because the last hook stays installed until TearDown, after the
        // loop's variables are gone.
        DurableFile::SetFaultHook([step = step, code = code](DurableFile::Step s, const fs::path&) {
            return s == step ? code : 0;
        });
        const auto result = DurableFile::Read(Path("f"), 100);
        // The file exists, so an open that fails for another reason must be told apart from
        // Missing.
        EXPECT_EQ(result.status, Status::Failed);
        EXPECT_NE(result.error.find(std::strerror(code)), std::string::npos) << result.error;
        EXPECT_TRUE(result.bytes.empty());
    }
}

TEST_F(DurableFileTest, WriteReplacesWhatIsThereOrRefusesWhatIsNotAFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> make;  // prepares the folder; the write goes to "out"
        bool written;
        // Relative to the test folder, and for a link the path of its final target. Empty when the
        // write is refused.
        std::string replaced;            // the regular file that then holds the new content
        std::vector<std::string> names;  // everything in the folder afterwards
    };
    const Case cases[] = {
        {"a new file", [](const fs::path&) {}, true, "out", {"out"}},
        {"an old file", [](const fs::path& d) { Put(d / "out", "old"); }, true, "out", {"out"}},
        {"a temporary file left by a crash",
         [](const fs::path& d) {
             Put(d / "out", "old");
             // Write puts its own temporary at `out.tmp`, so this leftover lies exactly in its
             // way. It must neither block the write nor survive it.
             Put(d / "out.tmp", "half");
         },
         true,
         "out",
         {"out"}},
        {"a link: its target is replaced where it is",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             Put(d / "real" / "map", "old");
             // Renaming onto `out` itself would put a file where the link was. The new content has
             // to go to `real/map`, with its temporary beside it in `real`.
             fs::create_symlink("real/map", d / "out");
         },
         true,
         "real/map",
         {"out", "real"}},
        {"a chain of links",
         [](const fs::path& d) {
             Put(d / "map", "old");
             fs::create_symlink("map", d / "second");
             // This target is built from the folder's path while `second` holds a bare name, so
             // both ways of writing a target are followed in one chain.
             fs::create_symlink(d / "second", d / "out");
         },
         true,
         "map",
         {"map", "out", "second"}},
        {"a dangling link: its target is made",
         [](const fs::path& d) { fs::create_symlink("made", d / "out"); },
         true,
         "made",
         {"made", "out"}},
        {"a FIFO", [](const fs::path& d) { ::mkfifo((d / "out").c_str(), 0600); }, false, "", {"out"}},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "out"); }, false, "", {"out"}},
        {"a link to a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "d");
             fs::create_symlink("d", d / "out");
         },
         false,
         "",
         {"d", "out"}},
        {"a link to itself",
         [](const fs::path& d) { fs::create_symlink("out", d / "out"); },
         false,
         "",
         {"out"}},
        {"a link into a folder that is not there",
         [](const fs::path& d) { fs::create_symlink("nowhere/map", d / "out"); },
         false,
         "",
         {"out"}},
        {"a folder in the temporary file's place",
         [](const fs::path& d) {
             Put(d / "out", "old");
             // Here `out` alone could be replaced, yet the write is refused, because the temporary
             // cannot be created. The folder in its place must be left alone.
             fs::create_directory(d / "out.tmp");
         },
         false,
         "",
         {"out", "out.tmp"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder.Path());
        fs::create_directory(folder.Path());
        c.make(folder.Path());
        // Looks at the link itself rather than through it, so a dangling link or a link to itself
        // still has a type to compare after the write.
        const auto before = fs::symlink_status(Path("out")).type();
        // The check foretells the write and touches nothing.
        const std::vector<std::string> made = Names();
        // Starts non-empty so that the later comparison with `error` also proves that a successful
        // check clears it.
        std::string foretold = "not cleared";
        // The check has to come before the write, which changes the very state it judges, for
        // example by clearing away an old `out.tmp`.
        EXPECT_EQ(DurableFile::CheckWrite(Path("out"), &foretold), c.written) << c.what << ": " << foretold;
        EXPECT_EQ(Names(), made) << c.what;
        std::string error;
        EXPECT_EQ(DurableFile::Write(Path("out"), "new", DurableFile::kDefaultMode, &error), c.written)
            << c.what << ": " << error;
        EXPECT_EQ(error.empty(), c.written) << c.what;
        // On refusal both calls give the same words; on success both strings are empty.
        EXPECT_EQ(foretold, error) << c.what;
        EXPECT_EQ(Names(), c.names) << c.what;
        if (c.written) {
            EXPECT_EQ(Get(Path(c.replaced)), "new") << c.what;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path(c.replaced)))) << c.what;
            // The temporary is looked for beside the real target, which Names() does not reach
            // when the target is in a subfolder.
            EXPECT_FALSE(fs::exists(Path(c.replaced + ".tmp"))) << c.what;
        } else {
            EXPECT_EQ(fs::symlink_status(Path("out")).type(), before) << c.what;
        }
        // A link stays a link.
        if (before == fs::file_type::symlink) {
            EXPECT_TRUE(fs::is_symlink(Path("out"))) << c.what;
        }
    }
    // No name names no file (it is not the working folder's ".tmp").
    std::string foretold, error;
    EXPECT_FALSE(DurableFile::CheckWrite("", &foretold));
    EXPECT_FALSE(DurableFile::Write("", "new", DurableFile::kDefaultMode, &error));
    EXPECT_EQ(error, "cannot write a file without a name: the name is empty");
    EXPECT_EQ(foretold, error);
    EXPECT_FALSE(fs::exists(".tmp"));
}

TEST_F(DurableFileTest, ReplacedFileKeepsItsModeAndNewFileGetsTheOneAsked) {
    std::string error;
    ASSERT_TRUE(DurableFile::Write(Path("secret"), "1", 0600, &error)) << error;
    EXPECT_EQ(ModeOf(Path("secret")), 0600u);
    Put(Path("shared"), "old");
    // Set explicitly, because the umask may have taken bits away when Put created the file.
    fs::permissions(Path("shared"), fs::perms(0664));
    // The mode asked for differs from the one in place, so the check below shows which of the two
    // won.
    ASSERT_TRUE(DurableFile::Write(Path("shared"), "new", 0600, &error)) << error;
    EXPECT_EQ(ModeOf(Path("shared")), 0664u);
}

TEST_F(DurableFileTest, FailureAtAnyStepKeepsTheOldFileRemovesTheTemporaryAndSaysWhy) {
    using Step = DurableFile::Step;
    // One step fails per pass, in the order a write goes through them. By Close and Replace the
    // new bytes are already written, and even then the temporary must go and `out` must still hold
    // the old ones.
    for (Step failing : {Step::Create, Step::WriteBytes, Step::Flush, Step::Close, Step::Replace}) {
        Put(Path("out"), "old");
        DurableFile::SetFaultHook(
            [failing](Step step, const fs::path&) { return step == failing ? ENOSPC : 0; });
        std::string error;
        EXPECT_FALSE(DurableFile::Write(Path("out"), "new", DurableFile::kDefaultMode, &error))
            << static_cast<int>(failing);
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_NE(error.find(Path("out").string()), std::string::npos) << error;
        EXPECT_EQ(Get(Path("out")), "old") << error;
        EXPECT_EQ(Names(), std::vector<std::string>{"out"}) << error;
    }
}

TEST_F(DurableFileTest, WriteStoppedBeforeTheRenameLeavesTheOldFileAndTheNewContentBeside) {
    Put(Path("out"), "old");
    fs::path temporary;
    // kStopHere stands for the process ending at this step. Unlike the errno values in the test
    // above, it makes Write return without cleaning up, so the temporary stays. At Replace the
    // hook is given the temporary's path, not that of `out`.
    DurableFile::SetFaultHook([&](DurableFile::Step step, const fs::path& file) {
        if (step != DurableFile::Step::Replace) return 0;
        temporary = file;
        return DurableFile::kStopHere;
    });
    std::string error;
    EXPECT_FALSE(DurableFile::Write(Path("out"), "new", DurableFile::kDefaultMode, &error));
    EXPECT_EQ(Get(Path("out")), "old");
    EXPECT_EQ(temporary, Path("out.tmp"));
    EXPECT_EQ(Get(temporary), "new");

    DurableFile::SetFaultHook({});
    // The leftover `out.tmp` holding "new" must not get in the way of the next write or end up in
    // its result.
    EXPECT_TRUE(DurableFile::Write(Path("out"), "newer", DurableFile::kDefaultMode, &error)) << error;
    EXPECT_EQ(Get(Path("out")), "newer");
    EXPECT_EQ(Names(), std::vector<std::string>{"out"});
}

TEST_F(DurableFileTest, KeepAsideGivesEachDamagedFileItsOwnName) {
    std::vector<fs::path> aside;
    // The same name is damaged three times. Each pass checks its own content, and the count of
    // three after the loop shows that no later file took an earlier one's place.
    for (const char* content : {"first", "second", "third"}) {
        Put(Path("data"), content);
        std::string error;
        aside.push_back(DurableFile::KeepAside(Path("data"), &error));
        ASSERT_FALSE(aside.back().empty()) << error;
        EXPECT_EQ(Get(aside.back()), content);
        EXPECT_TRUE(aside.back().filename().string().starts_with("data.corrupt-"));
    }
    EXPECT_FALSE(fs::exists(Path("data")));
    EXPECT_EQ(Names().size(), 3u);

    Put(Path("data"), "stays");
    DurableFile::SetFaultHook([](DurableFile::Step step, const fs::path&) {
        return step == DurableFile::Step::KeepAside ? EROFS : 0;
    });
    std::string error;
    // An empty path is the sign of failure, and the damaged file then stays under its own name.
    EXPECT_TRUE(DurableFile::KeepAside(Path("data"), &error).empty());
    EXPECT_NE(error.find(std::strerror(EROFS)), std::string::npos) << error;
    EXPECT_EQ(Get(Path("data")), "stays");
}

}  // namespace
