// `vimble render` and `vimble view` as a user runs them: pictures of a generated map with the
// default palette, and what bad arguments and files give.

#include <stb_image.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "engine/content/AssetStore.h"
#include "tests/blockmap/cli/VimbleCli.h"

namespace fs = std::filesystem;

namespace {

// Drawing runs use SDL's offscreen driver. Mesa unloads its driver at exit, and the sanitizer
// build's leak check would report that driver's own allocations; the in-process drawing tests check
// our leaks instead.
const std::string kOffscreen =
    "export SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";

// A file that cannot be opened leaves the size at 0 x 0 and the pixels empty, so a test must check
// the size before it reads a pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::array<int, 3> At(int x, int y) const {
        // Pixels lie row by row from the top left, four bytes each, and the alpha byte is left out
        // of the result. In a picture 320 wide, (160, 90) starts at byte (90 * 320 + 160) * 4 =
        // 115840. Nothing checks the range: x and y must be inside the picture.
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

Picture Load(const std::string& file) {
    Picture p;
    int channels = 0;
    // The last argument makes stb_image deliver four channels whatever the file holds, which the
    // copy's length and At's step of 4 rely on. The file's own channel count lands in channels and
    // is not used.
    if (unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4)) {
        p.rgba.assign(data, data + size_t(p.width) * size_t(p.height) * 4);
        stbi_image_free(data);
    }
    return p;
}

class VimbleRender : public VimbleCli {
  protected:
    // Runs before each test, so every test starts from its own freshly made map. The fixed seed
    // keeps that map the same from run to run, and a failed assertion here keeps the test's body
    // from running.
    void SetUp() override {
        VimbleCli::SetUp();
        const ToolRun run = Vimble(std::string("generate --settings ") + VIMBLE_SAMPLE_SETTINGS +
                                   " --seed-random 42 -o " + Path("island.vmap"));
        ASSERT_EQ(run.status, 0) << run.output;
    }
    // The second argument is shell text put in force for the run, so a test that needs more than
    // the offscreen setup can append its own commands to it.
    ToolRun Drawing(const std::string& args) { return Vimble(args, kOffscreen); }
};

}  // namespace

TEST_F(VimbleRender, DrawsTheWholeMapFromEachCamera) {
    // The sky's colour at the corners, the island in the middle, from every side.
    for (const char* camera : {"iso", "top", "front"}) {
        SCOPED_TRACE(camera);
        const std::string png = Path(std::string(camera) + ".png");
        const ToolRun run = Drawing("render " + Path("island.vmap") + " -o " + png +
                                    " --width 320 --height 180 --camera " + camera);
        ASSERT_EQ(run.status, 0) << run.output;
        // The block count belongs to seed 42 with the sample settings. Changing either, or what
        // the generator makes from them, changes this number.
        EXPECT_NE(run.output.find("10764 blocks, 320 x 180 from " + std::string(camera)), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("loading: 100%"), std::string::npos) << run.output;
        const Picture p = Load(png);
        ASSERT_EQ(p.width, 320);
        ASSERT_EQ(p.height, 180);
        // Each channel is the float times 255, rounded: 140.25 gives 140, 183.6 gives 184 and
        // 219.3 gives 219.
        const std::array<int, 3> sky = {140, 184, 219};  // the camera's background (0.55, 0.72, 0.86)
        for (auto [x, y] : {std::pair{0, 0}, std::pair{319, 0}, std::pair{0, 179}, std::pair{319, 179}})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p.At(x, y)[size_t(c)], sky[size_t(c)], 2) << "corner " << x << ", " << y;
        const auto middle = p.At(160, 90);
        // The distance from the sky is the sum of the three channel differences. A pixel of (120,
        // 160, 190) is 20 + 24 + 29 = 73 away and counts as map.
        EXPECT_GT(std::abs(middle[0] - sky[0]) + std::abs(middle[1] - sky[1]) + std::abs(middle[2] - sky[2]),
                  60);
        // The map fills most of the picture's width or height (its box, air included, is framed).
        int left = 320, right = -1, top = 180, bottom = -1;
        // The bounds start inside out, so a picture of nothing but sky ends with right - left =
        // -321 and fails the check below instead of passing by accident.
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                const auto px = p.At(x, y);
                // The corners may be off by 2 in each channel, 6 in all, so a limit of 9 still
                // takes such pixels as background.
                if (std::abs(px[0] - sky[0]) + std::abs(px[1] - sky[1]) + std::abs(px[2] - sky[2]) < 9)
                    continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        // These are 80% of 320 and of 180. One of the two is enough, because the map's shape on
        // screen may reach the frame in one direction only.
        EXPECT_TRUE(right - left > 256 || bottom - top > 144)
            << left << ".." << right << ", " << top << ".." << bottom;
    }
}

TEST_F(VimbleRender, BadArgumentsAndFilesSayWhatIsWrong) {
    // This is well-formed JSON of another type, so the palette is refused for what it is and not
    // for a syntax error.
    Write("not-a-palette.json", R"({"type": "VimbleMap", "name": "m", "fields": {}})");
    fs::create_directories(Path("folder.png"));
    // Opening a FIFO for writing waits until somebody reads it. A tool that opened this path
    // before looking at its kind would hang the test.
    ASSERT_EQ(::mkfifo(Path("fifo.png").c_str(), 0600), 0);
    // Status 2 stands for bad arguments and also for a map file that is missing; status 1 for a
    // palette or an output path that cannot be used. The message is a fragment looked for anywhere
    // in the output.
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"render " + Path("island.vmap") + " -o " + Path("a.png") + " --camera side", 2, "--camera"},
        {"render " + Path("island.vmap") + " -o " + Path("a.png") + " --width 4", 2, "--width"},
        {"render " + Path("island.vmap"), 2, "--output is required"},
        {"render " + Path("island.vmap") + " -o -", 2, "name a PNG file, not -"},
        {"render " + Path("island.vmap") + " -o ''", 2, "--output: an empty value names nothing"},
        {"view " + Path("island.vmap") + " --offscreen --screenshot -", 2, "name a PNG file, not -"},
        {"studio --offscreen --frames 1 --screenshot -", 2, "name a PNG file, not -"},
        {"studio --offscreen --frames 1 -o -", 2, "the map Save writes is written to a file"},
        {"studio --offscreen --frames 1 -o ''", 2, "an empty value names nothing"},
        {"studio --offscreen --frames 1 --frame-time nan", 2, "'nan' is not a finite number"},
        // Where Save writes is checked before the window opens.
        {"studio --offscreen --frames 1 -o " + Path("fifo.png"), 1, "fifo.png is a FIFO, not a regular file"},
        {"studio --offscreen --frames 1 -o " + Path("folder.png"), 1,
         "folder.png is a folder, not a regular file"},
        {"studio --offscreen --frames 1 -o /dev/full", 1,
         "/dev/full is a character device, not a regular file"},
        {"studio --offscreen --frames 1 -o " + Path("no/such/folder/m.json"), 1,
         "m.json: cannot create m.json.tmp: No such file or directory"},
        {"studio --offscreen --frames 1 --screenshot " + Path("no/such/folder/s.png"), 1,
         "s.png: cannot create s.png.tmp: No such file or directory"},
        {"render " + Path("missing.vmap") + " -o " + Path("a.png"), 2, "missing.vmap"},
        {"render " + Path("island.vmap") + " --palette " + Path("not-a-palette.json") + " -o " +
             Path("a.png"),
         1, "not-a-palette.json: not a palette"},
        {"render " + Path("island.vmap") + " --palette vimble/none.json -o " + Path("a.png"), 1,
         "vimble/none.json"},
        {"render " + Path("island.vmap") + " -o " + Path("no/such/folder/a.png"), 1, "a.png"},
        {"render " + Path("island.vmap") + " -o " + Path("folder.png"), 1,
         "folder.png is a folder, not a regular file"},
        {"render " + Path("island.vmap") + " -o " + Path("fifo.png"), 1,
         "fifo.png is a FIFO, not a regular file"},
        {"view " + Path("island.vmap") + " --palette " + Path("not-a-palette.json") + " --offscreen", 1,
         "not a palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Drawing(c.args);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // An output that cannot be written is found before the map loads, and named once.
        if (c.message.find("not a regular file") != std::string::npos && c.args.starts_with("render")) {
            EXPECT_EQ(run.output.find("loading"), std::string::npos) << run.output;
            // The name is the message up to its first space, such as folder.png. Equal first and
            // last positions mean that it occurs once.
            const std::string name = c.message.substr(0, c.message.find(' '));
            EXPECT_EQ(run.output.find(name), run.output.rfind(name)) << run.output;
        }
    }
    // Several of the refused runs named a.png as their output, and none may leave it behind.
    EXPECT_FALSE(fs::exists(Path("a.png")));
    EXPECT_TRUE(fs::is_directory(Path("folder.png")));
    // Renaming a finished temporary file over the FIFO would succeed and turn it into a regular
    // file, so its kind is checked after all the runs.
    EXPECT_TRUE(fs::is_fifo(Path("fifo.png")));
}

TEST_F(VimbleRender, APictureThatCannotBeWrittenWholeLeavesTheEarlierOneAndNoTemporaryFile) {
    const std::string earlier = "an earlier picture";
    Write("shot.png", earlier);
    // Files of at most 2 blocks of 512 bytes: far less than any picture of the island.
    const ToolRun limited =
        Vimble("render " + Path("island.vmap") + " -o " + Path("shot.png") + " --width 320 --height 180",
               kOffscreen + "; ulimit -f 2");
    EXPECT_EQ(limited.status, 1) << limited.output;
    // Passing the limit also raises SIGXFSZ, which ends a process by default. The tool has to
    // outlive that signal to report the write error and return 1.
    EXPECT_NE(limited.output.find("File too large"), std::string::npos) << limited.output;
    EXPECT_EQ(Read("shot.png"), earlier);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before the comparison. A
    // forgotten temporary file would show up as a third name.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"island.vmap", "shot.png"}));
}

TEST_F(VimbleRender, ViewShowsTheMapInBothModes) {
    for (const char* mode : {"", " --develop"}) {
        SCOPED_TRACE(mode);
        const std::string png = Path("view.png");
        const ToolRun run = Drawing("view " + Path("island.vmap") + mode +
                                    " --offscreen --frames 2 --width 320 --height 180 --screenshot " + png);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("wrote " + png), std::string::npos) << run.output;
        const Picture p = Load(png);
        EXPECT_EQ(p.width, 320);
        // Both modes write to the same path. Without the removal, the second round could pass on
        // the first round's picture.
        fs::remove(png);
    }
}

// `vimble studio --script` plays a person's pointer and keys: a box dragged over the island, a
// picture taken, the map saved with Ctrl+S, and the run ends with the script. A mistake in a script
// is told with its line before a window opens.
TEST_F(VimbleRender, StudioPlaysAScriptTakesItsPicturesAndEnds) {
    // Ground and water use templates 0 and 3, not the entry 5 that the script picks, so the
    // terrain does not add to the count of box blocks below.
    Write("small.json", R"({"m_SizeX": 16, "m_SizeY": 16, "m_Ground_Style": "Island", "m_Ground_Edge": 3,
        "m_Ground_Templates": [0], "m_Water_Templates": [3]})");
    const std::string png = Path("box.png"), saved = Path("edited.json");
    // The box runs from cell 6 to cell 9 in both directions, ends included: 4 x 4 = 16 cells. The
    // picture and the save come before quit, which ends the run.
    Write("box.script",
          "wait 5\ntool box\nentry 5\npress top 6 6\ndrag top 8 8\nrelease top 9 9\nwait 2\nshot " + png +
              "\nkey s ctrl\nwait 1\nquit\n");
    const ToolRun run = Drawing("studio --settings " + Path("small.json") + " --seed 3 -o " + saved +
                                " --offscreen --width 640 --height 480 --script " + Path("box.script"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("wrote " + png), std::string::npos) << run.output;
    EXPECT_EQ(Load(png).width, 640);
    engine::content::AssetStore store(dir);
    const auto map = VimbleMapEditor::Core::VimbleMapFile::Load(saved, store);
    int rocks = 0;
    // The box is looked for in layer 0 of the saved file, read back through the map loader, so
    // this covers the edit and the save together.
    for (const auto& b : (*map)[0]->Blocks)
        rocks += b->Index() == 5 ? 1 : 0;
    EXPECT_GE(rocks, 16) << "the box of at least 4 x 4 cells is not in the saved map";

    Write("bad.script", "wait 2\n\ntool hammer\n");
    const ToolRun bad = Drawing("studio --offscreen --script " + Path("bad.script"));
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_NE(bad.output.find("bad.script:3: no tool 'hammer'"), std::string::npos) << bad.output;
    EXPECT_EQ(bad.output.find("wrote"), std::string::npos) << bad.output;
}
