#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("fb-install-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Runs `program` of the tree under `prefix` with the working folder `cwd` and no content folder
// chosen by option or environment, so it has to find the content by itself.
e2e::RunResult RunInstalled(const fs::path& prefix, const std::string& program, const fs::path& cwd,
                            const std::string& args) {
    // Mesa's driver keeps process-lifetime allocations the sanitizer build's leak check would report
    // (see ViewerTest.cpp); the game itself runs headless and keeps the check.
    const std::string leaks = program == "viewer" ? "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " : "";
    return e2e::Run("cd " + Quoted(cwd) + " && env -u FIREBRIGADE_CONTENT_DIR SDL_VIDEODRIVER=offscreen " +
                    "SDL_AUDIODRIVER=dummy " + leaks + Quoted(prefix / "bin" / program) + " " + args);
}

}  // namespace

// The installed tree holds the programs and its own copy of the content, and runs from any folder,
// also after it is moved: the programs look for the content beside themselves.
TEST(Install, InstalledTreeRunsFromAnyFolderAndAfterAMove) {
    const fs::path root = TempDir("tree");
    const fs::path prefix = root / "prefix";
    const auto install = e2e::Run(std::string(FB_CMAKE) + " --install " + Quoted(FB_BUILD_DIR) +
                                  " --prefix " + Quoted(prefix));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    for (const char* program : {"firebrigade", "viewer", "vimble", "firebrigade-collector"})
        EXPECT_TRUE(fs::is_regular_file(prefix / "bin" / program)) << program;
    const fs::path content = prefix / "share" / "firebrigade" / "content";
    EXPECT_FALSE(fs::is_symlink(content));  // a copy, not the build tree's link to the sources
    EXPECT_TRUE(fs::is_regular_file(content / "scenes.json"));

    const fs::path elsewhere = TempDir("cwd");
    const fs::path moved = root / "moved";
    struct Case {
        std::string name;
        fs::path prefix;
    };
    for (const Case& c : {Case{"installed", prefix}, Case{"moved", moved}}) {
        SCOPED_TRACE(c.name);
        if (c.prefix == moved) fs::rename(prefix, moved);
        const auto game =
            RunInstalled(c.prefix, "firebrigade", elsewhere,
                         "--headless --frames 10 --data-dir " + Quoted(root / ("data-" + c.name)));
        EXPECT_EQ(game.exitCode, 0) << game.output;
        EXPECT_NE(game.output.find("scene 0 opened: Boot"), std::string::npos) << game.output;
        EXPECT_NE(game.output.find("scene 1 opened: "), std::string::npos) << game.output;
        EXPECT_EQ(game.output.find("No content folder"), std::string::npos) << game.output;
    }
    const auto viewer = RunInstalled(moved, "viewer", elsewhere,
                                     "scenes/level1.json --offscreen --frames 2 --width 160 --height 90 "
                                     "--screenshot " +
                                         Quoted(root / "level1.png"));
    EXPECT_EQ(viewer.exitCode, 0) << viewer.output;
    EXPECT_TRUE(fs::exists(root / "level1.png")) << viewer.output;

    // What runs is the tree's own content, not the sources': without its level 1 the game cannot open it.
    fs::remove(moved / "share" / "firebrigade" / "content" / "scenes" / "level1.json");
    const auto broken = RunInstalled(moved, "firebrigade", elsewhere,
                                     "--headless --frames 10 --data-dir " + Quoted(root / "data-broken"));
    EXPECT_NE(broken.output.find("scenes/level1.json: cannot open the file"), std::string::npos)
        << broken.output;
    EXPECT_EQ(broken.output.find("scene 1 opened"), std::string::npos) << broken.output;
    fs::remove_all(root);
    fs::remove_all(elsewhere);
}

// The Debian package holds the installed tree under /usr and depends on the libraries the programs link.
TEST(Install, DebianPackageHoldsTheTreeAndNamesItsRuntimeLibraries) {
    const fs::path out = TempDir("deb");
    const auto pack = e2e::Run("cd " + Quoted(out) + " && " + std::string(FB_CPACK) + " -G DEB --config " +
                               Quoted(fs::path(FB_BUILD_DIR) / "CPackConfig.cmake") + " -B " + Quoted(out));
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << pack.output;

    const auto info = e2e::Run("dpkg-deb --field " + Quoted(deb) + " Package Depends");
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("Package: firebrigade"), std::string::npos) << info.output;
    for (const char* dependency : {"libsdl2-2.0-0", "libbullet", "libcurl4", "libstdc++6",
                                   "fonts-dejavu-core", "libsqlite3-0", "libpq5"})
        EXPECT_NE(info.output.find(dependency), std::string::npos) << dependency << "\n" << info.output;

    const auto files = e2e::Run("dpkg-deb --contents " + Quoted(deb));
    ASSERT_EQ(files.exitCode, 0) << files.output;
    for (const char* file : {"./usr/bin/firebrigade", "./usr/bin/viewer", "./usr/bin/vimble",
                             "./usr/bin/firebrigade-collector", "./usr/share/firebrigade/content/scenes.json",
                             "./usr/share/firebrigade/content/scenes/level1.json"})
        EXPECT_NE(files.output.find(file), std::string::npos) << file;
    fs::remove_all(out);
}
