/*
 * Starts the main program through the shell with many command lines and judges it by its exit
 * status, its printed text and the files it leaves. Status 2 stands for arguments that are
 * refused, and 1 for a run that fails over content, outputs, stored progress or the display. Runs
 * get a fresh data folder unless a test is about what carries over, since stored progress decides
 * which level opens. Runs that draw use SDL's offscreen driver, and PngSize and DistinctColours
 * look into the pictures they write.
 */
#include <stb_image.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {
// Has to stay above kDrawingExe, which is built from it: globals in one file are initialised in
// the order they are declared.
const std::string kExe = FB_FIREBRIGADE_EXE;
// Drawing runs: Mesa's driver at exit (see ViewerTest.cpp).
const std::string kDrawingExe = "ASAN_OPTIONS=detect_leaks=0 " + kExe;

// The width and height a PNG file's header gives, or 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const fs::path& file) {
    // 24 bytes reach just past the two numbers wanted: 8 of signature, 4 of chunk length and 4 of
    // chunk type put the width at 16 and the height at 20. A shorter or missing file fails the
    // read and gives 0 x 0.
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[2] != 'N')
        return {0, 0};
    // PNG stores its numbers with the highest byte first. The bytes 0, 0, 0, 192 give 0 | 0 | 0 |
    // 192 = 192, whatever the byte order of the machine.
    const auto be32 = [&](int at) {
        return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 |
               int(header[at + 3]);
    };
    return {be32(16), be32(20)};
}

// How many different colours a PNG holds (0 when it cannot be read).
size_t DistinctColours(const fs::path& file) {
    int w = 0, h = 0, channels = 0;
    // The last argument asks for three bytes a pixel whatever the file holds, which is why the
    // loop below steps by 3 and ignores `channels`.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
    if (!data) return 0;
    std::set<uint32_t> colours;
    // Packs a pixel into one number so the set can compare it: red 255, green 128, blue 0 becomes
    // 0xFF8000.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        colours.insert(uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2]);
    stbi_image_free(data);
    return colours.size();
}

// Empties the folder if it already exists, so asking for the same name again wipes what an earlier
// call's path held. The case loops below rely on this to start from an empty folder each time.
fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("fb-e2e-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}
}  // namespace

TEST(MainProgram, HeadlessRunOpensSceneZeroAndRunsTheFrames) {
    const fs::path data = TempDir("data") / "nested";
    const auto r = e2e::Run(kExe + " --headless --frames 30 --frame-time 0.02 --data-dir " + data.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("scene 0 opened: Boot"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ran 30 frames of 0.0200 s"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_directory(data));  // the data folder is made on demand
}

TEST(MainProgram, BadArgumentsAndBrokenContentFailWithAMessage) {
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const fs::path content = TempDir("content");
    // Here the scene list exists but names a missing file, while the `empty` folder lacks the list
    // itself; the two must give different messages.
    std::ofstream(content / "scenes.json") << R"({"scenes": ["scenes/missing.json"]})";
    const fs::path empty = TempDir("empty");
    // The real content with level 1 broken in two ways: the boot scene opens it, and the run stops.
    const fs::path broken = TempDir("broken"), deep = TempDir("deep");
    for (const fs::path& copy : {broken, deep})
        fs::copy(FB_CONTENT_DIR, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The stray brace is the 14th character of the line, after `{"objects": [`, and the expected
    // message below names that column.
    std::ofstream(broken / "scenes" / "level1.json", std::ios::trunc) << R"({"objects": [} )";
    // The brackets balance, so the depth is the one thing wrong. At 100000 levels, a reader that
    // recursed without a limit could run out of stack instead of reporting the error.
    std::ofstream(deep / "scenes" / "level1.json", std::ios::trunc)
        << R"({"objects": [{"name": "A", "position": )" << std::string(100000, '[')
        << std::string(100000, ']') << "}]}";
    // The arguments pass through a shell, so '' reaches the program as an empty value. The loop
    // adds a valid --data-dir after them, so the empty one must be refused even though a good one
    // follows. The cases with broken copies need some frames, because level 1 is opened by the
    // boot scene and not at startup.
    const Case cases[] = {
        {"--frames -3", 2, "--frames"},
        {"--frame-time 0", 2, "--frame-time"},
        {"--frame-time nan", 2, "'nan' is not a finite number"},
        {"--frame-time inf", 2, "'inf' is not a finite number"},
        {"--data-dir ''", 2, "--data-dir: an empty value names nothing"},
        {"--screenshot-frame -5", 2, "--screenshot-frame"},
        {"--no-such-option", 2, "no-such-option"},
        {"--headless --screenshot x.png", 2, "--screenshot needs drawing"},
        {"--headless --screenshot-at menu=x.png", 2, "--screenshot-at needs drawing"},
        {"--headless --screenshot x.png --screenshot-at menu=y.png", 2,
         "--screenshot and --screenshot-at need drawing"},
        {"--start-level abc", 2, "--start-level: 'abc' is not a whole number"},
        {"--frames many", 2, "--frames: 'many' is not a whole number"},
        {"--width 1e3", 2, "--width: '1e3' is not a whole number"},
        {"--headless --frames 5 --autopilot-wait nan", 2, "'nan' is not a finite number"},
        // A picture or a recording goes to a file: "-" would be a file called "-".
        {"--offscreen --frames 5 --screenshot -", 2,
         "--screenshot: a picture is written to a file: name a PNG file, not -"},
        {"--offscreen --frames 5 --screenshot-at menu=-", 2,
         "--screenshot-at 'menu=-': a picture is written to a file: name a PNG file, not -"},
        {"--headless --frames 5 --record -", 2,
         "--record: a recording is written to a file: name a file, not -"},
        {"--headless --frames 5 --record ''", 2, "--record: an empty value names nothing"},
        {"--offscreen --screenshot-at soon=x.png", 2, "'soon=x.png': no moment called 'soon'"},
        {"--offscreen --screenshot-at won+later=x.png", 2, "'later' is not a number of seconds"},
        {"--offscreen --screenshot-at won+-1=x.png", 2, "'-1' is not a number of seconds"},
        {"--offscreen --screenshot-at success", 2, "no '=FILE'"},
        {"--offscreen --screenshot-at menu=", 2, "no file after '='"},
        {"--start-level 0", 2, "--start-level"},
        {"--headless --content-dir " + content.string(), 1,
         "scenes/missing.json: cannot open the file (there is no such file)"},
        {"--headless --content-dir " + empty.string(), 1, "scenes.json: cannot open the file"},
        {"--headless --frames 30 --content-dir " + broken.string(), 1,
         "firebrigade: a scene failed to load: scenes/level1.json: line 1, column 14: invalid JSON"},
        {"--headless --frames 30 --content-dir " + deep.string(), 1,
         "firebrigade: a scene failed to load: scenes/level1.json: arrays and objects are nested deeper than "
         "128 levels at objects[0].position[0][0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = e2e::Run(kExe + " " + c.args + " --data-dir " + TempDir("d").string());
        EXPECT_EQ(r.exitCode, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // The broken level stopped the run at once: the boot scene opened, then nothing else ran.
    const auto r = e2e::Run(kExe + " --headless --frames 600 --content-dir " + broken.string() +
                            " --data-dir " + TempDir("d").string());
    EXPECT_NE(r.output.find("scene 0 opened: Boot"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ran 600 frames"), std::string::npos) << r.output;
}

// The files a run writes are asked about first: one that cannot be written fails before the first
// scene loads and before anything is saved.
TEST(MainProgram, OutputsThatCannotBeWrittenFailBeforeAnythingLoads) {
    const fs::path dir = TempDir("outputs");
    fs::create_directory(dir / "folder.png");
    // Opening a FIFO for writing normally blocks until something reads it, so a program that
    // simply tried to open this one would hang. It has to look at the kind of file first.
    ASSERT_EQ(::mkfifo((dir / "fifo.rec").c_str(), 0600), 0);
    struct Case {
        std::string args;
        std::string message;
    };
    // The first two messages name x.png.tmp and m.png.tmp, because a picture is created under a
    // temporary name beside its final one.
    const Case cases[] = {
        {"--offscreen --screenshot " + (dir / "no/such/folder/x.png").string(),
         "x.png: cannot create x.png.tmp: No such file or directory"},
        {"--offscreen --screenshot-at menu=" + (dir / "no/such/folder/m.png").string(),
         "m.png: cannot create m.png.tmp: No such file or directory"},
        {"--offscreen --screenshot-at menu=" + (dir / "folder.png").string(),
         "is a folder, not a regular file"},
        {"--headless --record " + (dir / "fifo.rec").string(), "fifo.rec is a FIFO, not a regular file"},
        {"--headless --record /dev/full", "/dev/full is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path data = TempDir("outputs-data");
        // Starting at level 3 stores progress in a run that gets that far, so a missing
        // gamedata.bin shows that the outputs were checked before the save.
        const auto r = e2e::Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kDrawingExe + " " +
                                c.args + " --start-level 3 --frames 30 --data-dir " + data.string());
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("firebrigade: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // "opened" is part of the line printed for a scene, whatever its number, so this rules out
        // the boot scene too.
        EXPECT_EQ(r.output.find("opened"), std::string::npos) << "no scene loaded\n" << r.output;
        EXPECT_FALSE(fs::exists(data / "gamedata.bin")) << "nothing saved";
    }
    // The refused run must not have deleted the FIFO or put a regular file in its place.
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.rec"));
}

// A data folder nothing can be written to: one warning says that nothing is kept, and the run plays.
TEST(MainProgram, AnUnwritableDataFolderIsToldOnceAndTheGamePlaysOn) {
    const fs::path dir = TempDir("unwritable");
    // A regular file in the middle of the path makes creating the folder fail for any user.
    // Permission bits would not do, since root passes over them.
    std::ofstream(dir / "a-file") << "not a folder";
    const std::string data = (dir / "a-file" / "data").string();
    // 3000 frames of 0.02 s are 60 s of game time, enough for the autopilot to win level 1 and for
    // the next level to open.
    const auto r =
        e2e::Run(kExe + " --headless --autopilot --frames 3000 --frame-time 0.02 --data-dir " + data);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string told = "[warning] The data folder " + data +
                             " cannot be made (Not a directory): progress, settings and queued analytics "
                             "are not kept in this run";
    EXPECT_NE(r.output.find(told), std::string::npos) << r.output;
    // The first and the last match being at the same place means that there is exactly one.
    EXPECT_EQ(r.output.find(told), r.output.rfind(told)) << "told once\n" << r.output;
    size_t warnings = 0;
    // Counts the warnings that name the folder on their own line: the path must come before the
    // next line break. A path found further down, or not found at all (npos), does not count.
    for (size_t at = r.output.find("[warning]"); at != std::string::npos;
         at = r.output.find("[warning]", at + 1))
        if (r.output.find(data, at) < r.output.find('\n', at)) ++warnings;
    EXPECT_EQ(warnings, 1u) << "no other warning names the folder\n" << r.output;
    EXPECT_NE(r.output.find("scene 2 opened"), std::string::npos) << "the autopilot won level 1\n"
                                                                  << r.output;
}

TEST(MainProgram, StartsAtTheLevelAskedForFromAFreshDataFolderOnly) {
    // The three launches share this folder on purpose and their order matters: the first stores
    // level 4, the second is refused, and the third, with no level asked for, shows what is still
    // stored.
    const fs::path data = TempDir("start");
    auto r = e2e::Run(kExe + " --headless --frames 5 --start-level 4 --data-dir " + data.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("scene 4 opened: Level 4"), std::string::npos) << r.output;
    // The folder now holds that progress: a second start there is refused and the progress kept.
    r = e2e::Run(kExe + " --headless --frames 5 --start-level 2 --data-dir " + data.string());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("already holds progress"), std::string::npos) << r.output;
    r = e2e::Run(kExe + " --headless --frames 5 --data-dir " + data.string());
    EXPECT_NE(r.output.find("scene 4 opened: Level 4"), std::string::npos) << r.output;
}

TEST(MainProgram, TakesScreenshotsAtTheMomentsOfALevelAndStopsAfterTheLast) {
    const fs::path dir = TempDir("moments");
    // Listed in the order a won level reaches them. A "+" adds a wait in seconds, so play+1 is one
    // second after play begins.
    const char* moments[] = {"menu", "play+1", "halfway", "won", "success+0.5"};
    std::string args;
    for (const char* m : moments) {
        std::string name = m;
        // Cuts the wait off for the file name: "play+1" gives play.png. Without a "+", find
        // returns npos and substr keeps the whole name.
        name = name.substr(0, name.find('+'));
        args += " --screenshot-at " + std::string(m) + "=" + (dir / (name + ".png")).string();
    }
    // 6000 frames of 0.02 s allow 120 s of game time. That is a ceiling and not the expected
    // length, as the run should stop by itself after the last picture.
    const auto r =
        e2e::Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kDrawingExe +
                 " --offscreen --autopilot --start-level 1 --frame-time 0.02 --frames 6000 --width 192 "
                 "--height 108 --data-dir " +
                 (dir / "data").string() + args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Written in the order the moments come in a won level, each at the window's size.
    size_t at = 0;
    for (const char* name : {"menu", "play", "halfway", "won", "success"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / (std::string(name) + ".png");
        // Searching from the previous match makes this a check of order: a line printed earlier
        // than the one before it would not be found.
        const size_t line = r.output.find("screenshot written to " + file.string(), at);
        ASSERT_NE(line, std::string::npos) << r.output;
        at = line;
        EXPECT_EQ(PngSize(file), std::make_pair(192, 108));
    }
    EXPECT_EQ(r.output.find("ran 6000 frames"), std::string::npos)
        << "the run goes on after the last picture\n"
        << r.output;
    // A moment that never comes in the frames run is an error.
    const auto late = e2e::Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kDrawingExe +
                               " --offscreen --frames 20 --width 64 --height 64 --screenshot-at success=" +
                               (dir / "never.png").string() + " --data-dir " + TempDir("late").string());
    // Twenty frames at the default 0.0167 s are a third of a second, and no autopilot plays, so
    // the level cannot have been won by then.
    EXPECT_EQ(late.exitCode, 1) << late.output;
    EXPECT_NE(late.output.find("the run ended before --screenshot-at success="), std::string::npos)
        << late.output;
    EXPECT_FALSE(fs::exists(dir / "never.png"));
}

// Pictures of moments and of one frame together: the run goes on until both are taken, and a menu
// picture right at the start shows the level's menu, not the boot scene before it.
TEST(MainProgram, MomentsAndTheOneFramePictureAreAllTaken) {
    const fs::path dir = TempDir("both");
    const auto r =
        e2e::Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kDrawingExe +
                 " --offscreen --frames 40 --frame-time 0.02 --width 96 --height 160 --screenshot " +
                 (dir / "last.png").string() + " --screenshot-at menu=" + (dir / "menu.png").string() +
                 " --data-dir " + (dir / "data").string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("screenshot written to " + (dir / "last.png").string()), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("screenshot written to " + (dir / "menu.png").string()), std::string::npos)
        << r.output;
    // The menu picture is taken early, and it must not end the run while the other picture is
    // still due.
    EXPECT_NE(r.output.find("ran 40 frames"), std::string::npos) << r.output;
    // The boot scene draws one flat colour; the menu is anything but.
    EXPECT_GT(DistinctColours(dir / "menu.png"), 20u);
}

// A machine without a display: a window run carries on headless, a run that has to draw stops.
TEST(MainProgram, WithoutADisplayAWindowRunGoesOnHeadlessButADrawingRunStops) {
    struct Case {
        std::string args;
        int status;
        std::vector<std::string> messages;
    };
    // An unknown SDL video driver stands in for the missing display. The third case does not pass
    // --offscreen, but asking for a screenshot also means the run has to draw, so it stops as
    // well. In the first case five frames are enough to get from the boot scene to level 1.
    const Case cases[] = {
        {"--frames 5", 0, {"running headless instead", "ran 5 frames of 0.0167 s: scene 1 (Level 1)"}},
        {"--offscreen --frames 5",
         1,
         {"firebrigade: SDL video initialisation failed", "ran 0 frames: scene 0 (Boot)"}},
        {"--frames 5 --screenshot " + (TempDir("shot") / "x.png").string(),
         1,
         {"firebrigade: SDL video initialisation failed", "ran 0 frames: scene 0 (Boot)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = e2e::Run("SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy " + kDrawingExe + " " +
                                c.args + " --data-dir " + TempDir("d").string());
        // The last line of a stopped run still reports 0 frames in the boot scene, so the status
        // is what tells failure from a short run.
        EXPECT_EQ(r.exitCode, c.status) << r.output;
        for (const std::string& m : c.messages)
            EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    }
}
