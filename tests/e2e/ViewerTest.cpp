#include <gtest/gtest.h>

#include <filesystem>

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
    const auto bad = e2e::Run(kViewer + " scenes/none.json --offscreen --frames 1");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("none.json"), std::string::npos) << bad.output;
    fs::remove_all(dir);
}
