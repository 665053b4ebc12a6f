// Where the desktop keeps the program's saved files: the folder the user names, the environment's,
// the per-user folder, and the last resort.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Application.h"
#include "engine/platform/DataFolder.h"
#include "tests/engine/platform/ScopedEnv.h"

namespace fs = std::filesystem;
using testing_support::ScopedEnv;

TEST(DataFolder, TheNamedFolderWinsThenTheEnvironmentThenThePerUserFolder) {
    const fs::path base = fs::path(::testing::TempDir()) / "data-folder-test";
    // A folder left by an earlier run would let the check that it gets made pass for nothing.
    fs::remove_all(base);
    const std::string env = (base / "env").string(), xdg = (base / "xdg").string(),
                      home = (base / "home").string(), named = (base / "named").string();
    struct Case {
        const char* what;
        std::string named;
        // Optional, so that a variable with no value and one with an empty value are separate
        // cases.
        std::optional<std::string> dataDir, xdgDataHome, home;
        fs::path expected;
        bool chosenByUser;
    };
    // Going down the table, the strongest remaining source is taken away, so each row shows which
    // one comes next. The first row sets all four and expects the named folder; the last sets
    // none.
    const Case cases[] = {
        {"a --data-dir", named, env, xdg, home, named, true},
        {"the environment's folder", "", env, xdg, home, env, true},
        {"an empty environment value names nothing", "", "", xdg, home, fs::path(xdg) / "firebrigade", false},
        {"the XDG data folder", "", std::nullopt, xdg, home, fs::path(xdg) / "firebrigade", false},
        {"the home folder", "", std::nullopt, std::nullopt, home,
         fs::path(home) / ".local" / "share" / "firebrigade", false},
        {"nothing to go by", "", std::nullopt, std::nullopt, std::nullopt,
         engine::Application::kLastResortDataFolder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These last until the end of the iteration, so the calls below all see this row's
        // environment.
        const ScopedEnv a("FIREBRIGADE_DATA_DIR", c.dataDir), b("XDG_DATA_HOME", c.xdgDataHome),
            d("HOME", c.home);
        EXPECT_EQ(engine::platform::DataFolderChosenByUser(c.named), c.chosenByUser);
        // DefaultDataFolder takes no name, so its answer can match the expected folder only in
        // rows that name none.
        if (c.named.empty()) {
            EXPECT_EQ(engine::platform::DefaultDataFolder(), c.expected);
        }
        if (c.expected.is_relative()) continue;  // asking for it would make a folder in the working one
        engine::platform::UseDataFolder(c.named);
        // Asked before the directory check, because the folder need only exist once it has been
        // used.
        EXPECT_EQ(engine::Application::DataFolder(), c.expected.string());
        EXPECT_TRUE(fs::is_directory(c.expected)) << "made on first use";
    }
    fs::remove_all(base);
}
