// The viewer's edit-time command prepares the breakable objects of a template and writes it back.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// The sanitizer's leak check is off for the viewer because Mesa's driver keeps allocations until
// the process ends.
const std::string kViewer = "ASAN_OPTIONS=detect_leaks=0 " + std::string(FB_VIEWER_EXE);

// A crate with its intact model and two fragments, as an author writes it before preparing it.
const char* kCrate = R"({"root": {"name": "Crate", "id": "crate", "components": [
    {"type": "Destructable"},
    {"type": "EditorDestructable", "fields": {"destructable": {"ref": "crate"}}}],
  "children": [
    {"name": "Model", "position": [0, 0.15, 0], "scale": [0.3, 0.3, 0.3]},
    {"name": "Left", "position": [-0.08, 0.15, 0], "scale": [0.14, 0.3, 0.3]},
    {"name": "Right", "position": [0.08, 0.15, 0], "scale": [0.14, 0.3, 0.3]}]}})";

// Gives each test a small content folder of its own, since the command writes back into the files
// it is given. It holds a crate that can be prepared, a template with nothing to prepare, and a
// scene list that is no template.
class PrepareDestructablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("fb-prepare-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // This makes the content folder as well as templates, and must come before the writes,
        // which create no folders.
        fs::create_directories(dir / "templates");
        Write("templates/crate.json", kCrate);
        Write("templates/plain.json", R"({"root": {"name": "Plain"}})");
        Write("scenes.json", R"({"scenes": ["templates/crate.json"]})");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the viewer starts.
    void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
    // Returns the file's text unparsed, so comparing two reads also catches changes in spacing and
    // number format.
    std::string Read(const std::string& file) const {
        std::ostringstream s;
        s << std::ifstream(dir / file).rdbuf();
        return s.str();
    }
    e2e::RunResult Prepare(const std::string& file) const {
        return e2e::Run(kViewer + " " + file + " --prepare-destructables --content-dir " + dir.string());
    }

    fs::path dir;
};

TEST_F(PrepareDestructablesTest, FillsTheDestructableFromTheChildrenOnceAndForAll) {
    const auto r = Prepare("templates/crate.json");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("'Crate' prepared: main part 'Model', 2 fragments"), std::string::npos)
        << r.output;
    const std::string first = Read("templates/crate.json");
    const auto root = nlohmann::json::parse(first)["root"];
    // Component 0 is the crate's Destructable. The EditorDestructable after it points there
    // through the id 'crate', and the results must land in the one it points to.
    const auto fields = root["components"][0]["fields"];
    EXPECT_EQ(fields["mainPart"], nlohmann::json({{"ref", "Crate/Model"}}));
    // Left and Right are the two parts; Model is the main part and is not counted among them.
    EXPECT_EQ(fields["parts"].size(), 2u);
    const auto& model = root["children"][0];
    EXPECT_EQ(model["components"][0]["type"], "BoxCollider");
    EXPECT_FALSE(model.contains("active"));
    // Child 0 is the intact model, so the fragments are children 1 and 2. Only they are switched
    // off and get a Rigidbody.
    for (int i = 1; i < 3; ++i) {
        const auto& fragment = root["children"][i];
        EXPECT_EQ(fragment["active"], false);
        EXPECT_EQ(fragment["components"][0]["type"], "Rigidbody");
        EXPECT_EQ(fragment["components"][1]["type"], "BoxCollider");
    }
    // Looks at the raw text because parsing hides the layout: 0.14 written with more digits, or
    // the array spread over several lines, would parse to much the same values.
    EXPECT_NE(first.find("\"scale\": [0.14, 0.3, 0.3]"), std::string::npos)
        << "short arrays, shortest numbers";

    // The input is now the prepared file, so a command that added its colliders or parts again
    // would change the text.
    const auto again = Prepare("templates/crate.json");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Read("templates/crate.json"), first) << "a second run changes nothing";
}

TEST_F(PrepareDestructablesTest, RefusesWhatItCannotPrepareAndLeavesItAsItWas) {
    struct Case {
        std::string file, message;
    };
    // The three cases are a template without the component, JSON of another kind, and a file that
    // does not exist.
    for (const Case& c : {Case{"templates/plain.json", "no EditorDestructable"},
                          Case{"scenes.json", "not a template"}, Case{"templates/none.json", "none.json"}}) {
        SCOPED_TRACE(c.file);
        // The file that does not exist leaves this empty, which skips the comparison below.
        const std::string before = fs::exists(dir / c.file) ? Read(c.file) : "";
        const auto r = Prepare(c.file);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        if (!before.empty()) {
            EXPECT_EQ(Read(c.file), before);
        }
    }
}

// The template is replaced durably: a write that fails (a file size limit stands in for a full disk)
// leaves it as it was with nothing beside it, and a template that is a link keeps its link.
TEST_F(PrepareDestructablesTest, AFailedWriteLeavesTheTemplateAsItWasAndALinkStaysALink) {
    const std::string before = Read("templates/crate.json");
    const auto r = e2e::Run("trap '' XFSZ; ulimit -f 1; " + kViewer +
                            " templates/crate.json --prepare-destructables --content-dir " + dir.string());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("crate.json: writing failed: File too large"), std::string::npos) << r.output;
    EXPECT_EQ(Read("templates/crate.json"), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "templates"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"crate.json", "plain.json"}));

    fs::create_directories(dir / "elsewhere");
    fs::rename(dir / "templates/crate.json", dir / "elsewhere/crate.json");
    fs::create_symlink(dir / "elsewhere/crate.json", dir / "templates/crate.json");
    const auto linked = Prepare("templates/crate.json");
    ASSERT_EQ(linked.exitCode, 0) << linked.output;
    EXPECT_TRUE(fs::is_symlink(dir / "templates/crate.json"));
    EXPECT_NE(Read("elsewhere/crate.json").find("Rigidbody"), std::string::npos);
}

// The door in the game's content is kept in the form the command writes.
TEST_F(PrepareDestructablesTest, TheShippedDoorIsPrepared) {
    // Works on a copy, so the command never writes to the source tree.
    fs::copy_file(fs::path(FB_SOURCE_DIR) / "content/templates/door.json", dir / "templates/door.json");
    const std::string shipped = Read("templates/door.json");
    const auto r = Prepare("templates/door.json");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("main part 'Model', 8 fragments"), std::string::npos) << r.output;
    // A door edited by hand into any other form, even one that differs only in spacing, fails here
    // until the command has been run on it.
    EXPECT_EQ(Read("templates/door.json"), shipped);
}

}  // namespace
