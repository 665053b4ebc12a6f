#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {
// Mesa unloads its driver at exit, and the sanitizer build's leak check would report the driver's own
// process-lifetime allocations from that unknown module; the in-process drawing tests keep the driver
// loaded and check our leaks there.
const std::string kViewer = "ASAN_OPTIONS=detect_leaks=0 " + std::string(FB_VIEWER_EXE);
}  // namespace

// The viewer opens game content as a scene being edited: everything loads and is drawn, nothing plays.
TEST(Viewer, OpensGameScenesAndTemplatesWithoutPlayingThem) {
    const fs::path dir = fs::temp_directory_path() / ("fb-viewer-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const std::string file : {"scenes/boot.json", "scenes/level1.json", "templates/fireman.json"}) {
        SCOPED_TRACE(file);
        const fs::path shot = dir / (fs::path(file).stem().string() + ".png");
        const auto r =
            e2e::Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy FIREBRIGADE_DATA_DIR=" +
                     (dir / "data").string() + " " + kViewer + " " + file +
                     " --offscreen --frames 3 --width 320 --height 180 --screenshot " + shot.string());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << r.output;
        EXPECT_EQ(r.output.find("left out"), std::string::npos) << r.output;  // every type is known
    }
    // The boot scene's loader did not run: no progress was written and no scene was switched to.
    EXPECT_FALSE(fs::exists(dir / "data" / "gamedata.bin"));
    fs::remove_all(dir);
}

TEST(Viewer, BadArgumentsAndBadFilesFailWithAMessage) {
    const fs::path dir = fs::temp_directory_path() / ("fb-viewer-bad-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string deepChildren = R"({"objects": [)";
    for (int i = 0; i < 20000; ++i)
        deepChildren += R"({"name": "A", "children": [)";
    deepChildren += std::string(20000, ']') + "]}";
    std::ofstream(dir / "deep.json") << deepChildren;
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--frames -1", 2, "--frames"},
        {"--frame-time 0", 2, "--frame-time"},
        {"--frame-time nan", 2, "'nan' is not a finite number"},
        {"--frames ten", 2, "--frames: 'ten' is not a whole number"},
        {"--offscreen --screenshot -", 2,
         "--screenshot: a picture is written to a file: name a PNG file, not -"},
        {"--offscreen --screenshot " + (dir / "no/such/x.png").string(), 1,
         "viewer: " + (dir / "no/such/x.png").string() + ": cannot create x.png.tmp"},
        {"--screenshot-frame -5", 2, "--screenshot-frame"},
        {"--no-such-option", 2, "no-such-option"},
        {"scenes/none.json --offscreen --frames 1", 1, "scenes/none.json: cannot open the file"},
        {(dir / "deep.json").string() + " --offscreen --frames 1", 1,
         "nested deeper than 128 levels at objects[0].children[0].children[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = e2e::Run("SDL_VIDEODRIVER=offscreen " + kViewer + " " + c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output.substr(0, 2000);
    }
    fs::remove_all(dir);
}
