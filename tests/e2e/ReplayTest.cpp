// The main program records a play and replays it: an autopilot win of level 1 replays headless and in
// a window to the same win on the same frame with the same progress file; the kept plays of the
// levels replay to their recorded outcome; damaged, foreign and mismatched recordings are refused.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "engine/core/ByteWriter.h"
#include "engine/input/InputRecording.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FB_ADDRESS_SANITIZER 1
#endif
#endif

namespace fs = std::filesystem;
using engine::InputRecording;

namespace {

// Mesa's driver at exit: see ViewerTest.cpp.
const std::string kExe = "ASAN_OPTIONS=detect_leaks=0 " + std::string(FB_FIREBRIGADE_EXE);
// The kept plays are named level<number>.fbplay; the last test takes the level number from the
// file name.
const fs::path kPlays = FB_PLAYS_DIR;

// Reads all bytes unchanged. A file that cannot be opened reads as an empty string, not as an
// error, so a test that depends on the file being there has to check for that.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before the program under test is started.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The "frame N: level M won" lines of a run, in order.
std::vector<std::string> Wins(const std::string& output) {
    // The frame number is part of each match, so comparing two lists of wins also compares the
    // frames they happened on.
    static const std::regex win("frame [0-9]+: level [0-9]+ won");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), win); it != std::sregex_iterator();
         ++it)
        out.push_back(it->str());
    return out;
}

// Gives each test one folder of its own for recordings, data folders and screenshots. The process
// id in its name keeps test processes that run side by side apart.
class ReplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("fb-e2e-replay-" + std::to_string(::getpid()));
        // A run that was killed may have left a folder under the same process id.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // A fresh, empty folder under the test's root.
    fs::path Fresh(const std::string& name) {
        // A name can be used again within a test: what the earlier use left there is deleted
        // first.
        const fs::path d = root / name;
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }
    // Records the autopilot's play of level 1 headless into `file`, from a fresh data folder.
    e2e::RunResult RecordLevelOne(const fs::path& file, const fs::path& data, int frames = 1500) {
        // The fixed frame time makes a run independent of the machine's speed: 1500 frames of 0.02
        // s are 30 s of play, 200 frames are 4 s.
        return e2e::Run(kExe + " --headless --autopilot --frames " + std::to_string(frames) +
                        " --frame-time 0.02 --data-dir " + data.string() + " --record " + file.string());
    }

    fs::path root;
};

}  // namespace

// Recording and replay get separate data folders, so the progress compared at the end can only
// have been written by the replay itself.
TEST_F(ReplayTest, AnAutopilotWinReplaysToTheSameWinOnTheSameFrameWithTheSameProgress) {
    const fs::path play = root / "level1.fbplay";
    const fs::path recordedData = Fresh("recorded");
    const auto recorded = RecordLevelOne(play, recordedData);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const auto wins = Wins(recorded.output);
    // Exactly one win: the frames are enough to win level 1 and end before a second win.
    ASSERT_EQ(wins.size(), 1u) << recorded.output;
    EXPECT_NE(recorded.output.find("recorded 1500 frames to " + play.string()), std::string::npos)
        << recorded.output;
    const std::string progress = ReadFile(recordedData / "gamedata.bin");
    // Without this, a recording that stored nothing would equal a replay that stored nothing.
    ASSERT_FALSE(progress.empty());

    const fs::path replayData = Fresh("replayed");
    const auto replayed =
        e2e::Run(kExe + " --headless --replay " + play.string() + " --data-dir " + replayData.string());
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(Wins(replayed.output), wins) << replayed.output;
    // The log prefix ends in "]", so this finds a win line that follows it directly. The "frame N:
    // level 1 won" line does not match, as the frame stands between.
    EXPECT_EQ(replayed.output.find("] level 1 won"), std::string::npos)
        << "no autopilot: " << replayed.output;
    // The replay was given no --frames: its length comes from the recording.
    EXPECT_NE(replayed.output.find("replayed 1500 of 1500 frames"), std::string::npos) << replayed.output;
    EXPECT_NE(replayed.output.find("the replay matches the recording"), std::string::npos) << replayed.output;
    EXPECT_EQ(ReadFile(replayData / "gamedata.bin"), progress);

    // Without a data folder the replay runs in a temporary one: the player's own is not touched.
    const fs::path home = Fresh("home");
    // With both variables unset, HOME is what is left to lead to a player's data folder, and it
    // points at an empty one. The ASAN_OPTIONS setting that kExe begins with is taken by env as
    // one more assignment.
    const auto elsewhere = e2e::Run("env -u FIREBRIGADE_DATA_DIR -u XDG_DATA_HOME HOME=" + home.string() +
                                    " " + kExe + " --headless --replay " + play.string());
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.output;
    EXPECT_EQ(Wins(elsewhere.output), wins) << elsewhere.output;
    EXPECT_TRUE(fs::is_empty(home)) << elsewhere.output;
}

// The offscreen video and dummy audio drivers let the windowed run work without a display or sound
// device. Frame 120 of the screenshot has to lie within the 200 recorded frames.
TEST_F(ReplayTest, AHeadlessPlayReplaysInAWindowWithTheSameOutcome) {
    const fs::path play = root / "short.fbplay";
    const fs::path recordedData = Fresh("recorded");
    ASSERT_EQ(RecordLevelOne(play, recordedData, 200).exitCode, 0);
    const fs::path replayData = Fresh("replayed");
    const fs::path shot = root / "shot.png";
    const auto r = e2e::Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kExe +
                            " --offscreen --replay " + play.string() + " --data-dir " + replayData.string() +
                            " --screenshot " + shot.string() + " --screenshot-frame 120");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ran 200 frames"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the replay matches the recording"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(shot)) << r.output;
    EXPECT_EQ(ReadFile(replayData / "gamedata.bin"), ReadFile(recordedData / "gamedata.bin"));
}

// Without a data folder named, a replay runs in a temporary one of its own, which goes at the end
// whether the replay ran or could not start.
TEST_F(ReplayTest, AReplaysTemporaryDataFolderGoesWhetherItRanOrCouldNotStart) {
    const fs::path play = root / "short.fbplay";
    ASSERT_EQ(RecordLevelOne(play, Fresh("recorded"), 60).exitCode, 0);
    const fs::path empty = Fresh("no-content");
    struct Case {
        const char* what;
        std::string options;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"a replay that runs", "", 0, "(in a temporary data folder, removed at the end)"},
        {"a replay whose content cannot open", "--content-dir " + empty.string(), 1,
         "scenes.json: cannot open the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tmp = Fresh("tmp"), home = Fresh("home");
        const auto r = e2e::Run("env -u FIREBRIGADE_DATA_DIR -u XDG_DATA_HOME HOME=" + home.string() +
                                " TMPDIR=" + tmp.string() + " " + kExe + " --headless --replay " +
                                play.string() + " " + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(tmp)) << "left behind: " << fs::directory_iterator(tmp)->path();
        EXPECT_TRUE(fs::is_empty(home)) << r.output;
    }
}

TEST_F(ReplayTest, DamagedForeignOrMismatchedRecordingsAreRefused) {
    const fs::path play = root / "good.fbplay";
    ASSERT_EQ(RecordLevelOne(play, Fresh("recorded"), 300).exitCode, 0);
    const std::string good = ReadFile(play);

    // A recording that is sound but tells another play: one steering sample turned around.
    InputRecording other = InputRecording::Decode(good, "good");
    auto driving = std::find_if(other.frames.begin(), other.frames.end(), [](const InputRecording::Frame& f) {
        return !f.samples.empty() && (f.samples[0].x != 0 || f.samples[0].y != 0);
    });
    ASSERT_NE(driving, other.frames.end());
    driving->samples[0] = -driving->samples[0];
    // Recordings that ask a replay for more than it runs: a frame repeated for days, a screen larger
    // than a window may be.
    InputRecording days = InputRecording::Decode(good, "good");
    days.frames.resize(1);
    days.frames[0].repeats = InputRecording::kMaxFrames;
    InputRecording huge = InputRecording::Decode(good, "good");
    huge.frames[0].screenWidth = huge.frames[0].screenHeight = 16384;

    const fs::path withProgress = Fresh("with-progress");
    WriteFile(withProgress / "gamedata.bin", "the player's own progress");
    struct Case {
        const char* what;
        std::string bytes;  // the recording to replay (nothing: no file)
        std::string options;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"no such file", "", "", 1, "no such file"},
        {"not a recording", "{\"scenes\": []}", "", 1, "not a play recording"},
        {"cut off", good.substr(0, good.size() / 2), "", 1, "cut off or padded"},
        {"damaged", good.substr(0, 30) + static_cast<char>(good[30] ^ 1) + good.substr(31), "", 1,
         "the checksum does not match"},
        {"from another version", good.substr(0, 6) + std::string("\x09\x00", 2) + good.substr(8), "", 1,
         "format version 9"},
        {"a data folder with other progress", good, "--data-dir " + withProgress.string(), 1,
         "replay into an empty folder"},
        {"a play that goes another way", InputRecording::Encode(other), "", 1,
         "the replay went another way than the recording: frame "},
        {"days of frames", InputRecording::Encode(days), "", 1,
         "the frame count 1048577 is more than 1048576"},
        {"a screen larger than a window", InputRecording::Encode(huge), "", 1,
         "frame 1: the screen size 16384 × 16384 is outside 1 .. 8192 pixels"},
        {"with the autopilot", good, "--autopilot", 2, "it takes no --autopilot"},
        {"for a number of frames", good, "--frames 10", 2, "it takes no --autopilot, --frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = root / "case.fbplay";
        fs::remove(file);
        if (!c.bytes.empty()) WriteFile(file, c.bytes);
        const std::string data = c.options.find("--data-dir") == std::string::npos
                                     ? " --data-dir " + Fresh("case-data").string()
                                     : "";
        const auto r = e2e::Run(kExe + " --headless --replay " + file.string() + " " + c.options + data);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    EXPECT_EQ(ReadFile(withProgress / "gamedata.bin"), "the player's own progress");

    // A recording of a level starts from a fresh progress and never replaces the player's.
    const auto r = e2e::Run(kExe + " --headless --frames 1 --record " + (root / "x.fbplay").string() +
                            " --start-level 2 --data-dir " + withProgress.string());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("already holds progress"), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(withProgress / "gamedata.bin"), "the player's own progress");
}

// What the machine cannot give ends the program with a message and exit status 1, not an abort: a
// recording whose frame holds sixteen million input changes, read under a cap of half a gigabyte.
TEST_F(ReplayTest, ARecordingLargerThanMemoryEndsWithAMessage) {
#ifdef FB_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#endif
    constexpr uint64_t kChanges = 16'000'000;
    std::string payload;
    engine::ByteWriter w(payload);
    w.Le<uint64_t>(0);  // content digest
    for (const uint32_t word : {1u, 2u, 3u, 4u})
        w.Le(word);
    w.Varint(0);  // start files
    w.Varint(0);  // end files
    w.Varint(0);  // marks
    w.Varint(1);  // frames
    w.U8(8);      // the frame has input changes
    w.Varint(kChanges);
    w.Zeros(kChanges);  // each a frame start
    std::string file = "FBPLAY";
    engine::ByteWriter h(file);
    h.Le<uint16_t>(InputRecording::kVersion);
    h.Le<uint32_t>(0);
    h.Le(static_cast<uint32_t>(payload.size()));
    h.Le(InputRecording::Checksum(payload));
    file += payload;
    const fs::path play = root / "large.fbplay";
    WriteFile(play, file);
    file.clear();
    payload.clear();

    const auto r = e2e::Run("ulimit -v 512000; " + kExe + " --headless --replay " + play.string() +
                            " --data-dir " + Fresh("large").string());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("firebrigade: out of memory"), std::string::npos) << r.output;
}

TEST_F(ReplayTest, TheKeptPlaysOfTheLevelsReplayToTheirRecordedOutcome) {
    std::vector<fs::path> plays;
    for (const auto& entry : fs::directory_iterator(kPlays))
        if (entry.path().extension() == ".fbplay") plays.push_back(entry.path());
    std::sort(plays.begin(), plays.end());
    ASSERT_FALSE(plays.empty()) << "no kept plays in " << kPlays;
    for (const fs::path& play : plays) {
        SCOPED_TRACE(play.filename().string());
        const std::string bytes = ReadFile(play);
        EXPECT_EQ(InputRecording::Encode(InputRecording::Decode(bytes, play.string())), bytes)
            << "read and written again, a kept play is the same bytes";
        const std::string level = play.stem().string().substr(std::string("level").size());
        const auto r = e2e::Run(kExe + " --headless --replay " + play.string() + " --data-dir " +
                                Fresh("kept-" + level).string());
        EXPECT_EQ(r.exitCode, 0) << "refresh the kept plays with scripts/record-plays\n" << r.output;
        EXPECT_NE(r.output.find("the replay matches the recording"), std::string::npos) << r.output;
        const auto wins = Wins(r.output);
        ASSERT_EQ(wins.size(), 1u) << r.output;
        EXPECT_NE(wins[0].find(": level " + level + " won"), std::string::npos) << wins[0];
    }
}
