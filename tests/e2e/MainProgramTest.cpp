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
        std::string message;
    };
    const fs::path content = TempDir("content");
    std::ofstream(content / "scenes.json") << R"({"scenes": ["scenes/missing.json"]})";
    const fs::path empty = TempDir("empty");
    const Case cases[] = {
        {"--frames -3", "--frames"},
        {"--frame-time 0", "--frame-time"},
        {"--no-such-option", "no-such-option"},
        {"--headless --content-dir " + content.string(), "scenes/missing.json: cannot open the file"},
        {"--headless --content-dir " + empty.string(), "scenes.json: cannot open the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = e2e::Run(kExe + " " + c.args + " --data-dir " + TempDir("d").string());
        EXPECT_NE(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}
