#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {
const std::string kExe = FB_FIREBRIGADE_EXE;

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
    std::ofstream(content / "scenes.json") << R"({"scenes": ["scenes/missing.json"]})";
    const fs::path empty = TempDir("empty");
    // The real content with level 1 broken in two ways: the boot scene opens it, and the run stops.
    const fs::path broken = TempDir("broken"), deep = TempDir("deep");
    for (const fs::path& copy : {broken, deep})
        fs::copy(FB_CONTENT_DIR, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(broken / "scenes" / "level1.json", std::ios::trunc) << R"({"objects": [} )";
    std::ofstream(deep / "scenes" / "level1.json", std::ios::trunc)
        << R"({"objects": [{"name": "A", "position": )" << std::string(100000, '[')
        << std::string(100000, ']') << "}]}";
    const Case cases[] = {
        {"--frames -3", 2, "--frames"},
        {"--frame-time 0", 2, "--frame-time"},
        {"--frame-time nan", 2, "'nan' is not a finite number"},
        {"--frame-time inf", 2, "'inf' is not a finite number"},
        {"--data-dir ''", 2, "--data-dir: an empty value names nothing"},
        {"--screenshot-frame -5", 2, "--screenshot-frame"},
        {"--no-such-option", 2, "no-such-option"},
        {"--headless --screenshot x.png", 2, "--screenshot needs drawing"},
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
