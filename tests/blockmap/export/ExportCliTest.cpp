// `vimble export` and `vimble import` as a user runs them, on a generated island with the default
// palette; the files go to the same readers as in ExportTest.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

#include "blockmap/core/Registration.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "engine/content/AssetStore.h"
#include "tests/engine/core/RunCommand.h"

using namespace VimbleMapEditor::Core;

namespace {

using ToolRun = testing_support::CommandRun;

// The text is run as a shell command line, which the callers rely on: they use shell builtins such
// as `command -v` and `ulimit`, quoting, and `;` between commands.
ToolRun Shell(const std::string& command) {
    return testing_support::RunCommand(command);
}

// The readers come from scripts/setup; without them there is nothing to check the files with.
#define REQUIRE_PEER(command, what)               \
    if (Shell("command -v " command).status != 0) \
    GTEST_SKIP() << what                          \
        " is not installed; run "                 \
        "scripts/setup"

// Every name under `folder`, so that a test sees any temporary or stray file left behind.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    // Directory iteration has no defined order, so the names are sorted. Callers compare the
    // result with whole lists, and those must be in sorted order too.
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string rather than an error, so a missing file shows up as a failed comparison in the caller.
std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the first capture group of the first match, so "(\d+) triangles" on "12 triangles" gives
// 12. No match gives -1, which no real count can equal. The pattern must have a group of digits
// that fits an int, as std::stoi throws otherwise.
int Number(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? std::stoi(m[1]) : -1;
}

// The folder and the generated island.json are made once and shared by the suite's tests. When
// several tests run in one process they see each other's files, so a new test should pick output
// names of its own or work in a subfolder that it empties first.
class ExportCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Tests run as processes of their own, side by side: a folder each.
        dir = std::filesystem::temp_directory_path() / ("vimble-export-cli-" + std::to_string(::getpid()));
        // Process ids are reused, and a run that was killed never reached TearDownTestSuite, so a
        // folder of this name may still hold old files.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The seed is given so that the tests can count on one island. They need it to be 64 cells
        // wide, to hold turned blocks and to use palette entries past 0; a change of seed or
        // settings has to keep these.
        const ToolRun generated = Vimble(
            "generate --settings " VIMBLE_SAMPLE_SETTINGS " --seed-random 7 -o " + Path("island.json"));
        ASSERT_EQ(generated.status, 0) << generated.output;
    }
    // The result is pasted into command lines, in the calls of Vimble without quotes, so names
    // must be free of spaces and shell characters.
    static std::string Path(const std::string& name) { return (dir / name).string(); }
    // The shell splits `args` into words, so a pair of quotes in it reaches the tool as an empty
    // argument; BadRequestsSayWhatIsWrong uses this for `-o ''`.
    static ToolRun Vimble(const std::string& args) { return Shell(std::string(VIMBLE_EXE) + " " + args); }

    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

    // Static because the suite's set-up and the helpers are static. It is empty until
    // SetUpTestSuite assigns it, so nothing may call Path before that.
    static inline std::filesystem::path dir;
};

}  // namespace

// Each layout of the island's .glb: what the summary says it wrote is what assimp reads, and the
// validator finds nothing wrong. assimp does not read EXT_mesh_gpu_instancing: it sees each kind of
// block once in the instanced file, so its counts are the mesh data written.
TEST_F(ExportCli, EveryGlbLayoutPassesTheValidatorAndAssimpCountsWhatWasWritten) {
    struct Case {
        const char* option;
        const char* file;
        const char* summary;  // the layout's own words
    };
    const Case cases[] = {
        {"", "island.glb", ""},
        {"--merge", "merged.glb", "hidden between solid blocks left out"},
        {"--instance", "instanced.glb", " instances"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // For the default layout the option is empty, which leaves two spaces that the shell
        // treats as one separator.
        const ToolRun run =
            Vimble("export " + Path("island.json") + " " + c.option + " --cell-size 0.5 -o " + Path(c.file));
        ASSERT_EQ(run.status, 0) << run.output;
        // The default layout has no words of its own: its empty string is found at position 0, so
        // this check has force for the other two rows.
        EXPECT_NE(run.output.find(c.summary), std::string::npos) << run.output;
        const int vertices = Number(run.output, R"((\d+) vertices)"),
                  triangles = Number(run.output, R"((\d+) triangles)"),
                  nodes = Number(run.output, R"((\d+) nodes)"),
                  meshes = Number(run.output, R"((\d+) meshes)");
        // Number gives -1 when the summary has no such count, so a changed wording of the triangle
        // count stops the test here instead of being compared further down.
        ASSERT_GT(triangles, 0) << run.output;

        // The tool's own status and summary are checked before this, so they count even where node
        // is absent. A skip leaves the whole test, not just this round of the loop.
        REQUIRE_PEER("node", "node");
        if (!std::filesystem::exists(GLTF_VALIDATOR_DIR))
            GTEST_SKIP() << "the glTF validator is not in " GLTF_VALIDATOR_DIR "; run scripts/setup";
        const ToolRun validation =
            Shell("node '" VALIDATE_SCRIPT "' '" GLTF_VALIDATOR_DIR "' '" + Path(c.file) + "'");
        // The status has to be checked before parsing: output that is not JSON would make parse
        // throw and hide the validator's own message.
        ASSERT_EQ(validation.status, 0) << validation.output;
        EXPECT_EQ(nlohmann::json::parse(validation.output)["numErrors"], 0) << validation.output;

        REQUIRE_PEER("assimp", "assimp (assimp-utils)");
        // `--raw` imports without post-processing. Steps that join or split vertices would change
        // the counts that are compared with the summary.
        const ToolRun info = Shell("assimp info '" + Path(c.file) + "' --raw");
        ASSERT_EQ(info.status, 0) << info.output;
        // The leading \n ties each label to the start of a line, so the same word in the middle of
        // another line is not taken for the total.
        EXPECT_EQ(Number(info.output, R"(\nVertices:\s+(\d+))"), vertices) << info.output;
        EXPECT_EQ(Number(info.output, R"(\nFaces:\s+(\d+))"), triangles) << info.output;
        EXPECT_EQ(Number(info.output, R"(\nNodes:\s+(\d+))"), nodes) << info.output;
        // assimp makes a mesh of every primitive: at least as many as the file's meshes.
        EXPECT_GE(Number(info.output, R"(\nMeshes:\s+(\d+))"), meshes) << info.output;
        if (std::string(c.option).empty()) {
            // Meshes named after their templates, materials after the parts first drawn in them.
            EXPECT_NE(info.output.find("(Grass Edge: Grass)"), std::string::npos) << info.output;
            EXPECT_NE(info.output.find("'Tree: Trunk'"), std::string::npos) << info.output;
        }
        // The instanced file is left out because assimp does not see where the instances stand, so
        // its bounds say nothing about the island's size.
        if (std::string(c.option) != "--instance") {
            // Half-metre cells: the 64 × 48 island is 32 m by 24 m.
            std::smatch m;
            // The group ends at the first space and so takes the x component of the maximum point.
            ASSERT_TRUE(std::regex_search(info.output, m, std::regex(R"(Maximum point\s+\(([-\d.]+) )")));
            // Cells are centred on whole coordinates, so the last of 64, number 63, ends at 63.5;
            // times 0.5 that is 31.75. The tolerance of 0.3 is less than one cell, and an export
            // that ignored the cell size would end near 63.5.
            EXPECT_NEAR(std::stod(m[1]), 63.5 * 0.5, 0.3) << info.output;
        }
    }
}

TEST_F(ExportCli, ObjLeavesOutHiddenFacesAndAssimpReadsIt) {
    const ToolRun run = Vimble("export " + Path("island.json") + " --format obj -o " + Path("island.obj"));
    ASSERT_EQ(run.status, 0) << run.output;
    const int triangles = Number(run.output, R"((\d+) triangles)"),
              hidden = Number(run.output, R"(\((\d+) hidden)");
    // More faces hidden than written means over half were dropped: 150 hidden beside 100 written
    // would be 60% of 250. A missing hidden count reads as -1 and fails as well.
    EXPECT_GT(hidden, triangles) << "most faces of a solid island lie between its blocks";
    // The command names the .obj alone; the tool derives the .mtl name from it. This is checked
    // before assimp is asked for, so it holds without the peer.
    ASSERT_TRUE(std::filesystem::exists(Path("island.mtl")));
    REQUIRE_PEER("assimp", "assimp (assimp-utils)");
    const ToolRun info = Shell("assimp info '" + Path("island.obj") + "' --raw");
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(Number(info.output, R"(\nFaces:\s+(\d+))"), triangles) << info.output;
    // Each triangle brings three corners of its own here, with no sharing between faces: 52
    // triangles would read as 156 vertices.
    EXPECT_EQ(Number(info.output, R"(\nVertices:\s+(\d+))"), 3 * triangles) << info.output;
}

TEST_F(ExportCli, VoxComesBackWithEveryVoxel) {
    const ToolRun out = Vimble("export " + Path("island.json") + " --format vox -o " + Path("island.vox"));
    ASSERT_EQ(out.status, 0) << out.output;
    // The tool runs in a process of its own, so this process has to register the map types itself
    // before it loads any map.
    RegisterVimbleCoreTypes();
    engine::content::AssetStore store(dir);
    const auto original = VimbleMapFile::Load(Path("island.json"), store);
    int turned = 0;
    for (int l = 0; l < original->LayerCount(); ++l)
        for (const auto& block : (*original)[l]->Blocks)
            turned += block->RotZ() != 0;
    // With no turned block the comparison below would prove nothing about the count, so the island
    // must have at least one.
    ASSERT_GT(turned, 0) << "the island's items are turned";
    EXPECT_EQ(Number(out.output, R"((\d+) block rotations not kept: a .vox file has no rotation per voxel)"),
              turned)
        << out.output;
    const ToolRun in = Vimble("import " + Path("island.vox") + " -o " + Path("back.vmap"));
    ASSERT_EQ(in.status, 0) << in.output;
    const auto back = VimbleMapFile::Load(Path("back.vmap"), store);
    // The loop below uses one index for both maps, so a differing number of layers has to stop the
    // test here.
    ASSERT_EQ(back->LayerCount(), original->LayerCount());
    EXPECT_EQ(back->name, original->name);
    for (int l = 0; l < original->LayerCount(); ++l) {
        // Each block becomes (x, y, z, index). The rotation is left out because the format does
        // not carry it.
        std::vector<std::array<int, 4>> a, b;
        for (const auto& block : (*original)[l]->Blocks)
            a.push_back({block->X(), block->Y(), block->Z(), block->Index()});
        for (const auto& block : (*back)[l]->Blocks)
            b.push_back({block->X(), block->Y(), block->Z(), block->Index()});
        // Reading back may give the blocks in another order, so both lists are sorted. Duplicates
        // stay in the lists, so a block that was doubled or lost still makes them differ.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "layer " << l;
        EXPECT_EQ((*back)[l]->LayerName, (*original)[l]->LayerName);
    }
}

// A palette file outside the content folder gives the look (its templates are content paths): with sand
// alone, every block past entry 0 takes the fallback's colour.
TEST_F(ExportCli, PaletteFileOutsideTheContentFolderGivesTheColours) {
    // The stream is a temporary: it is closed at the end of this statement, so the palette is
    // complete on disk before the tool reads it.
    std::ofstream(dir / "sand-only.json") << R"({"type": "VimblePalette", "name": "Sand only", "fields": {
        "m_Failback": {"asset": "vimble/templates/missing.json"},
        "m_Templates": [{"asset": "vimble/templates/sand.json"}]}})";
    RegisterVimbleCoreTypes();
    engine::content::AssetStore store(dir);
    const auto map = VimbleMapFile::Load(Path("island.json"), store);
    // The palette has one template, so index 0 has an entry and each higher index lacks one:
    // indices 0, 1, 2, 2 would count 3.
    int pastSand = 0;
    for (int l = 0; l < map->LayerCount(); ++l)
        for (const auto& block : (*map)[l]->Blocks)
            pastSand += block->Index() > 0;
    ASSERT_GT(pastSand, 0);

    const ToolRun own = Vimble("export " + Path("island.json") + " --palette " + Path("sand-only.json") +
                               " --format vox -o " + Path("sand.vox"));
    ASSERT_EQ(own.status, 0) << own.output;
    EXPECT_EQ(Number(own.output, R"((\d+) blocks have no palette entry)"), pastSand) << own.output;
    // The same map with the default palette is the control: without the message here, the one
    // above must come from the small palette and not from the map.
    const ToolRun shipped =
        Vimble("export " + Path("island.json") + " --format vox -o " + Path("default.vox"));
    ASSERT_EQ(shipped.status, 0) << shipped.output;
    EXPECT_EQ(shipped.output.find("no palette entry"), std::string::npos) << shipped.output;
}

// Runs each row as a command, with {map} and {dir} filled in, and checks the status and a part of
// the message. That nothing was written is checked once, after all rows, so a new row with a new
// output name needs that name in the list there.
TEST_F(ExportCli, BadRequestsSayWhatIsWrong) {
    struct Case {
        const char* args;
        // In these rows 2 goes with a command line that is wrong in itself, such as an unknown
        // format, a clash of options or a bad number; 1 goes with inputs or outputs that cannot be
        // used.
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"export {map} --format fbx -o {dir}/x.fbx", 2, "fbx"},
        {"export {map} --format obj -o -", 1, "needs its .mtl file beside it"},
        {"export {map} --format vox --palette vimble/none.json -o {dir}/x.vox", 1, "vimble/none.json"},
        {"import {map} -o {dir}/x.json", 1, "not a .vox file"},
        {"export {map} --format vox --palette {dir}/not-a-palette.json -o {dir}/x.vox", 1,
         "not-a-palette.json: not a palette"},
        {"studio {map} --palette {dir}/not-a-palette.json --offscreen --frames 1", 1, "not a palette"},
        // Outputs that cannot be written are refused before the map is read, the OBJ's MTL as well.
        {"export {map} --format gltf -o {dir}", 1, "is a folder, not a regular file; it is left as it is"},
        {"export {map} --format obj -o {dir}/pipe.obj", 1, "pipe.obj is a FIFO, not a regular file"},
        {"export {map} --format obj -o {dir}/folder.obj", 1, "folder.mtl is a folder, not a regular file"},
        {"export {map} --format vox -o {dir}/nowhere/x.vox", 1,
         "nowhere/x.vox: cannot create x.vox.tmp: No such file or directory"},
        {"import {map} -o {dir}/pipe.obj", 1, "pipe.obj is a FIFO, not a regular file"},
        // A file named for one format is not written in another, and a name must say which it is.
        {"export {map} --format gltf -o {dir}/x.obj", 2,
         "x.obj: glTF files end in .glb or .gltf, not .obj (the extension of OBJ files: give --format obj "
         "for one)"},
        {"export {map} --format obj -o {dir}/x.glb", 2, "x.glb: OBJ files end in .obj, not .glb"},
        {"export {map} --format vox -o {dir}/x.GLTF", 2, "x.GLTF: .vox files end in .vox, not .GLTF"},
        {"export {map} --format gltf -o {dir}/x.png", 2,
         "x.png: glTF files end in .glb or .gltf, not .png; nothing written"},
        {"export {map} -o {dir}/x.png", 2,
         "x.png: cannot tell the format from the name: give --format, or name a file ending in .vox, .glb or "
         ".gltf, "
         ".obj"},
        {"export {map} -o {dir}/x", 2, "x: cannot tell the format from the name"},
        {"export {map} -o -", 2, "standard output has no name to tell the format by: give --format"},
        {"export {map} --merge -o {dir}/x.obj", 2,
         "--merge lays out the meshes of glTF files; OBJ files have one layout (an OBJ file is merged "
         "already)"},
        {"export {map} --instance -o {dir}/x.vox", 2,
         "--instance lays out the meshes of glTF files; .vox files"},
        {"export {map} --merge --instance -o {dir}/x.glb", 2, "--merge excludes --instance"},
        // A range check alone lets "nan" through.
        {"export {map} --format gltf --cell-size nan -o {dir}/x.glb", 2, "'nan' is not a finite number"},
        {"export {map} --format gltf --cell-size inf -o {dir}/x.glb", 2, "'inf' is not a finite number"},
        {"export {map} --format gltf -o ''", 2, "an empty value names nothing"},
        {"import {map} -o ''", 2, "an empty value names nothing"},
    };
    ::mkfifo((dir / "pipe.obj").c_str(), 0600);
    // Here folder.obj itself could be written and the MTL beside it could not, which shows that
    // both names are checked before either is written.
    std::filesystem::create_directory(dir / "folder.mtl");
    // This is valid JSON of another type, so the refusal has to come from the type and not from a
    // parse error.
    std::ofstream(dir / "not-a-palette.json") << R"({"type": "VimbleMap", "name": "m", "fields": {}})";
    for (const Case& c : cases) {
        std::string args = c.args;
        // Braces are quantifiers in a regex and need the escapes. In the replacement text a `$` is
        // special, so the paths must not contain one.
        args = std::regex_replace(args, std::regex("\\{map\\}"), Path("island.json"));
        args = std::regex_replace(args, std::regex("\\{dir\\}"), dir.string());
        SCOPED_TRACE(args);
        // Opening a FIFO for writing blocks until something reads it, and nothing does here. The
        // tool has to look at the kind of file before opening pipe.obj, or this call would hang.
        const ToolRun run = Vimble(args);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // x.mtl is in the list because a refused x.obj could leave its companion behind.
    for (const char* name : {"x.vox", "x.json", "x.obj", "x.glb", "x.GLTF", "x.png", "x", "x.mtl"})
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    // The MTL could have been written, as just the .obj name is a FIFO; the next check is the
    // reverse case.
    EXPECT_FALSE(std::filesystem::exists(dir / "pipe.mtl"));
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.obj"));
}

// Without --format the output's extension names the format, in any case; a .gltf file is glTF's text
// form (its buffer inside it), a .glb its binary one.
TEST_F(ExportCli, TheOutputsExtensionNamesTheFormat) {
    struct Case {
        const char* file;
        std::vector<std::string> written;
        const char* starts;  // the file's first bytes
    };
    const Case cases[] = {
        {"a.glb", {"a.glb"}, "glTF"},         {"b.GLB", {"b.GLB"}, "glTF"},
        {"c.gltf", {"c.gltf"}, "{\"asset\""}, {"d.obj", {"d.mtl", "d.obj"}, "# "},
        {"e.vox", {"e.vox"}, "VOX "},
    };
    // A subfolder of its own lets Names list what one export wrote, without the files of other
    // tests.
    const std::filesystem::path folder = dir / "by-extension";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        const ToolRun run = Vimble("export " + Path("island.json") + " -o " + (folder / c.file).string());
        ASSERT_EQ(run.status, 0) << run.output;
        // The whole listing must be equal, so a leftover temporary file fails as much as a missing
        // one. `written` is given in sorted order, d.mtl before d.obj.
        EXPECT_EQ(Names(folder), c.written);
        // rfind with position 0 tries the start of the text alone: it gives 0 for a matching
        // prefix and npos otherwise, without searching the rest of the file.
        EXPECT_EQ(Contents(folder / c.file).rfind(c.starts, 0), 0u);
    }
}

// A file size limit far below what the island takes (4 blocks of 512 bytes) stands in for a full disk.
// OBJ writes its MTL first, which fits under the limit (a little over 1 KB): the earlier MTL is put
// back, or the new one removed.
TEST_F(ExportCli, AFailedWriteKeepsTheEarlierFilesSaysWhyAndLeavesNothingBehind) {
    struct Case {
        const char* format;
        const char* output;
        std::vector<std::string> earlier;  // files there before, each holding "earlier <name>"
        const char* message;
    };
    const Case cases[] = {
        {"gltf", "out.glb", {"out.glb"}, "/out.glb: writing failed: File too large\n"},
        {"gltf", "out.glb", {}, "/out.glb: writing failed: File too large\n"},
        {"vox", "out.vox", {"out.vox"}, "/out.vox: writing failed: File too large\n"},
        {"obj", "out.obj", {"out.obj", "out.mtl"}, "/out.obj: writing failed: File too large (the earlier /"},
        {"obj", "out.obj", {"out.obj"}, "/out.mtl is removed again)\n"},
        {"obj", "out.obj", {}, "/out.mtl is removed again)\n"},
    };
    const std::filesystem::path folder = dir / "limited";
    for (const Case& c : cases) {
        // Rows share format and output name, so the number of earlier files is what tells them
        // apart in a failure.
        SCOPED_TRACE(std::string(c.format) + " over " + std::to_string(c.earlier.size()) + " earlier files");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        for (const std::string& name : c.earlier)
            std::ofstream(folder / name) << "earlier " << name;
        // The limit is set inside the child shell and inherited by the tool that replaces it
        // through `exec`; the test process itself stays unlimited and can still write its files.
        const ToolRun run = Shell("ulimit -f 4; exec " VIMBLE_EXE " export " + Path("island.json") +
                                  " --format " + c.format + " -o " + (folder / c.output).string());
        // Passing the file size limit raises SIGXFSZ, which by default ends the process. A status
        // of 1 and the message therefore need the tool to outlive the signal and see the failed
        // write.
        EXPECT_EQ(run.status, 1) << run.output;
        // Named once, with the system's reason.
        EXPECT_NE(run.output.find("vimble: " + (folder / c.output).string() + ": writing failed"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The folder must hold the earlier files and nothing else. The copy is sorted because one
        // row lists out.obj before out.mtl, while Names returns them the other way round.
        EXPECT_EQ(Names(folder), [&] {
            std::vector<std::string> names = c.earlier;
            std::sort(names.begin(), names.end());
            return names;
        }()) << run.output;
        // For the row with both files, the new MTL had already been written when the OBJ failed,
        // so the old text in out.mtl shows that it was put back.
        for (const std::string& name : c.earlier)
            EXPECT_EQ(Contents(folder / name), "earlier " + name);
    }
}

// Nothing to export gives no empty file that other tools open without a word. The mesh forms draw
// only shown layers; a .vox file keeps hidden ones, hidden.
TEST_F(ExportCli, AMapWithoutBlocksIsRefusedInEveryFormatAndNothingIsWritten) {
    std::ofstream(dir / "none.json")
        << R"({"type": "VimbleMap", "name": "None", "fields": {"m_Layers": []}})";
    std::ofstream(dir / "empty-layer.json")
        << R"({"type": "VimbleMap", "name": "Empty", "fields": {"m_Layers": [{"LayerName": "Ground"}]}})";
    // The shown layer is empty and both blocks lie in the hidden one, so the mesh formats have
    // nothing to draw although the map's block count is 2.
    std::ofstream(dir / "hidden.json") << R"({"type": "VimbleMap", "name": "Hidden", "fields": {"m_Layers": [
        {"LayerName": "Shown"},
        {"LayerName": "Ground", "Visible": false, "Blocks": [{"m_X": 0, "m_Y": 0, "m_Z": 0, "m_Index": 0},
                                                             {"m_X": 1, "m_Y": 0, "m_Z": 0, "m_Index": 1}]}]}})";
    struct Case {
        const char* map;
        const char* format;
        int status;
        const char* message;
    };
    // In the last row the cells at x 0 and 1 are neighbours in one layer and fit in one model,
    // hence 2 voxels in 1 models.
    const Case cases[] = {
        {"none", "gltf", 1, "none.json: the map has no blocks to export\n"},
        {"none", "obj", 1, "none.json: the map has no blocks to export\n"},
        {"none", "vox", 1, "none.json: the map has no blocks to export\n"},
        {"empty-layer", "gltf", 1, "empty-layer.json: the map has no blocks to export\n"},
        {"empty-layer", "obj", 1, "empty-layer.json: the map has no blocks to export\n"},
        {"empty-layer", "vox", 1, "empty-layer.json: the map has no blocks to export\n"},
        {"hidden", "gltf", 1,
         "hidden.json: the map has no blocks to export: all its 2 blocks lie in hidden layers, which glTF "
         "and "
         "OBJ files leave out"},
        {"hidden", "obj", 1, "hidden.json: the map has no blocks to export: all its 2 blocks lie in hidden"},
        {"hidden", "vox", 0, ": 2 voxels in 1 models"},
    };
    const std::filesystem::path folder = dir / "empty";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " as " + c.format);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        // The name `out` has no extension, so it fits each of the formats and `--format` alone
        // decides which is written.
        const ToolRun run = Vimble("export " + Path(std::string(c.map) + ".json") + " --format " + c.format +
                                   " -o " + (folder / "out").string());
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // A refusal must leave the folder empty. The one row that succeeds writes a .vox, which is
        // a single file, so `out` alone is expected.
        EXPECT_EQ(Names(folder), c.status == 0 ? std::vector<std::string>{"out"} : std::vector<std::string>{})
            << run.output;
    }
}
