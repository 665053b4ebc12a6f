// Where the vimble tool writes and what it reads: links, things that are not files, standard output,
// a full disk, endless seed files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "engine/content/AssetStore.h"
#include "tests/blockmap/cli/VimbleCli.h"

using namespace VimbleMapEditor::Core;
namespace fs = std::filesystem;

namespace {

// Ends with the -o option, so a test appends the output's name. The fixed seed makes repeated runs
// give the same map.
const std::string kGenerate =
    std::string("generate --settings ") + VIMBLE_SAMPLE_SETTINGS + " --seed-random 7 -o ";

// Every name under `folder`, depth first, so that a test sees any temporary file left behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    // Directory iteration has no defined order, so the names are sorted to be comparable with a
    // written list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Each case prepares "out.vmap" in an empty folder, runs the tool and checks the status, the
// message and every name in the folder afterwards. A link must survive with its target replaced; a
// FIFO or a folder must be refused and left in place.
TEST_F(VimbleCli, OutputFollowsLinksAndRefusesWhatIsNotAFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> make;  // the output is "out.vmap"
        int status;
        std::string message;
        std::string written;  // the regular file that holds the map afterwards, if any
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a new file", [](const fs::path&) {}, 0, "digest", "out.vmap", {"out.vmap"}},
        {"a link: the target is replaced in its own folder",
         [](const fs::path& d) {
             fs::create_directory(d / "maps");
             std::ofstream(d / "maps" / "island.vmap") << "old";
             // The link's text is relative, so it has to be resolved from the folder the link is
             // in and not from the tool's working directory.
             fs::create_symlink("maps/island.vmap", d / "out.vmap");
         },
         0,
         "digest",
         "maps/island.vmap",
         {"maps", "maps/island.vmap", "out.vmap"}},
        {"a FIFO",
         [](const fs::path& d) { ::mkfifo((d / "out.vmap").c_str(), 0600); },
         1,
         "out.vmap is a FIFO, not a regular file; it is left as it is",
         "",
         {"out.vmap"}},
        {"a folder",
         [](const fs::path& d) { fs::create_directory(d / "out.vmap"); },
         1,
         "out.vmap is a folder, not a regular file",
         "",
         {"out.vmap"}},
        {"a link to a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "maps");
             fs::create_symlink("maps", d / "out.vmap");
         },
         1,
         "maps is a folder, not a regular file",
         "",
         {"maps", "out.vmap"}},
        {"a link into a folder that is not there",
         [](const fs::path& d) { fs::create_symlink("nowhere/island.vmap", d / "out.vmap"); },
         1,
         "nowhere/island.vmap: cannot create island.vmap.tmp: No such file or directory",
         "",
         {"out.vmap"}},
    };
    for (const auto& c : cases) {
        // Starts over with an empty folder, since the names left by the case before would spoil
        // the comparison.
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.make(dir);
        // symlink_status looks at the link itself and does not follow it. Comparing the type again
        // after the run shows whether a link was replaced by a regular file.
        const auto before = fs::symlink_status(dir / "out.vmap").type();
        const ToolRun run = Vimble(kGenerate + Path("out.vmap"));
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
        // An output that cannot be written is found before the map is made.
        EXPECT_EQ(run.output.find("generating") != std::string::npos, c.status == 0) << c.what << "\n"
                                                                                     << run.output;
        // An exact comparison, so a leftover temporary file fails the test even when the status
        // and the message are right.
        EXPECT_EQ(Names(dir), c.names) << c.what;
        if (!c.written.empty()) {
            engine::content::AssetStore store(dir);
            // The link's target held the text "old", which is not a map, so loading it with blocks
            // in it proves that it was replaced.
            EXPECT_GT(VimbleMapFile::Load(dir / c.written, store)->GetBlockCount(), 0) << c.what;
        }
        if (before != fs::file_type::not_found) {
            EXPECT_EQ(fs::symlink_status(dir / "out.vmap").type(), before) << c.what;
        }
    }
}

// With "-" as output the map alone goes to standard output, and the summary with the digest moves
// to standard error, so that a pipe receives a file that can be loaded.
TEST_F(VimbleCli, DashWritesTheMapToStandardOutputAndTheSummaryToStandardError) {
    const ToolRun run = VimbleApart(kGenerate + "-");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("-: \"Generated Map 64x48\", "), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("digest"), std::string::npos);
    Write("copy.json", run.output);
    engine::content::AssetStore store(dir);
    const auto fromPipe = VimbleMapFile::Load(Path("copy.json"), store);
    ASSERT_EQ(Vimble(kGenerate + Path("file.json")).status, 0);
    // The second run has the same settings and seed, so the piped bytes must equal the JSON file
    // exactly.
    EXPECT_EQ(Read("copy.json"), Read("file.json"));
    EXPECT_GT(fromPipe->GetBlockCount(), 0);
    EXPECT_FALSE(fs::exists(dir / "-"));

    const ToolRun converted = VimbleApart("convert " + Path("file.json") + " -");
    ASSERT_EQ(converted.status, 0) << converted.errors;
    // Reading a JSON map and writing it again must change nothing, down to the byte.
    EXPECT_EQ(converted.output, Read("file.json"));
}

TEST_F(VimbleCli, AFullDiskGivesTheReasonKeepsTheOldMapAndLeavesNoTemporaryFile) {
    Write("out.vmap", "the old map");
    // A file size limit of 2 blocks stands in for a full disk: the map is far larger.
    const ToolRun run = Vimble(kGenerate + Path("out.vmap"), "ulimit -f 2");
    // Going over the limit also raises SIGXFSZ, which by default kills the process. The fixture
    // reports death by a signal as -1, so a status of 1 shows that the tool outlived it and
    // handled the error itself.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("out.vmap: writing failed: File too large"), std::string::npos) << run.output;
    // The old contents survive a failed write, and the list of names below shows that the partial
    // output was removed.
    EXPECT_EQ(Read("out.vmap"), "the old map");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"out.vmap"});
}

// An 8x8 map needs 64 bytes. The message for the file of 100000 says "more than 64" and not its
// size, as reading may stop once one byte too many is seen.
TEST_F(VimbleCli, SeedFilesAreReadOnlyAsFarAsTheMapNeeds) {
    Write("small.json", R"({"m_SizeX": 8, "m_SizeY": 8})");
    Write("long.seed", std::string(100000, '\x05'));
    struct Case {
        std::string seedFile;
        std::string message;
    };
    const Case cases[] = {
        // Endless: read for ever before.
        {"/dev/zero", "/dev/zero is a character device, not a regular file"},
        {Path("long.seed"), "long.seed: the seed has more than 64 bytes, but a 8x8 map needs one per column"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Vimble("generate --settings " + Path("small.json") + " --seed-file " +
                                   c.seedFile + " -o " + Path("x.json"));
        EXPECT_EQ(run.status, 1) << c.seedFile << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir / "x.json"));
    }
}

// Both file forms are tried with a pipe, and both info and convert with every input, so that no
// way of reading a map opens one that would block or not end.
TEST_F(VimbleCli, MapsThatAreNotRegularFilesAreRefusedUnread) {
    ASSERT_EQ(::mkfifo((dir / "pipe.vmap").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    struct Case {
        std::string map;
        std::string message;
    };
    // A named pipe would wait for a writer for ever, a device would be read without end.
    const Case cases[] = {
        {Path("pipe.vmap"), "pipe.vmap: is not a regular file"},
        {Path("pipe.json"), "pipe.json: is not a regular file"},
        {"/dev/zero", "/dev/zero: is not a regular file"},
    };
    for (const auto& c : cases) {
        // The shell command below is a watchdog. In the subshell $$ is still the outer shell's
        // process id, which the tool takes over through exec, so the kill hits the tool. Without
        // the redirection the sleeping subshell would hold the output pipe open and each run would
        // last 30 seconds. The closing "true" is there because the fixture appends a semicolon,
        // which may not follow "&" directly.
        for (const std::string& command : {"info " + c.map, "convert " + c.map + " " + Path("out.json")}) {
            // Should the tool wait all the same, the test fails instead of hanging.
            const ToolRun run = Vimble(command, "(sleep 30; kill -9 $$) >/dev/null 2>&1 & true");
            // A tool killed by the watchdog comes back as -1 and fails here.
            EXPECT_EQ(run.status, 1) << command << "\n" << run.output;
            EXPECT_NE(run.output.find(c.message), std::string::npos) << command << "\n" << run.output;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "out.json"));
}
