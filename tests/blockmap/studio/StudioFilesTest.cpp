// Files between the user and the studio: maps handed in (dropped on the window, chosen in a page) are
// opened, never over unsaved edits at the first go, and saved back where they came from; every file
// written is handed out (a page downloads it); Export .glb; the map being edited kept in a session
// folder after every change and brought back by the next run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MapEditor.h"
#include "Studio.h"
#include "StudioSession.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "blockmap/core/VimbleMapFile.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gui/GuiPass.h"
#include "engine/input/Input.h"
#include "tests/blockmap/studio/StudioTestSupport.h"

using namespace studio_test;
using vimble::studio::StudioHost;
using vimble::studio::StudioSession;

namespace {

// The platform as the test plays it: files to hand in, the files handed out, presses of Open.
struct TestHost {
    std::vector<std::filesystem::path> toHandIn;
    std::vector<std::filesystem::path> handedOut;
    int picks = 0;

    StudioHost Make(bool picker) {
        StudioHost host;
        host.takeHandedFiles = [this] { return std::exchange(toHandIn, {}); };
        if (picker) host.pickMap = [this] { ++picks; };
        host.handOut = [this](const std::filesystem::path& file) {
            handedOut.push_back(file);
            return std::string("downloaded");
        };
        return host;
    }
};

void Frame(Session& s) {
    engine::Input::BeginFrame();
    s.engine.Tick(1.0f / 60);
}

// A map of `blocks` sand blocks in a row, in one layer.
std::unique_ptr<VimbleMap> Row(int blocks) {
    auto map = std::make_unique<VimbleMap>();
    map->name = "Row";
    VimbleLayer& layer = map->AddLayer("Ground");
    for (int x = 0; x < blocks; ++x) {
        auto block = std::make_unique<VimbleBlock>();
        block->SetPosition({x, 0, 0});
        layer.Blocks.push_back(std::move(block));
    }
    return map;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

}  // namespace

TEST(StudioFiles, HandedMapsOpenWhenTheyReadAndNeverOverUnsavedEditsAtTheFirstGo) {
    enum class Content { Json, Compact, Damaged };
    struct Case {
        const char* what;
        const char* name;
        Content content;
        bool unsavedBefore;
        int handed;  // how often, a frame apart
        bool opened;
        const char* status;  // how the status line starts
    };
    const Case cases[] = {
        {"a JSON map", "in.json", Content::Json, false, 1, true, "Opened in.json: 5 blocks."},
        {"a compact map", "in.vmap", Content::Compact, false, 1, true, "Opened in.vmap: 5 blocks."},
        {"a file that is no map", "bad.json", Content::Damaged, false, 1, false, "Not opened: "},
        {"a map over unsaved edits", "in.json", Content::Json, true, 1, false,
         "The map has unsaved edits: open in.json again to replace it, or save first."},
        {"the same map handed twice over unsaved edits", "in.json", Content::Json, true, 2, true,
         "Opened in.json: 5 blocks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path start = Scratch("handed-start.json"), file = Scratch(c.name);
        std::filesystem::remove(file);
        Session s(start);
        switch (c.content) {
            case Content::Json:
            case Content::Compact:
                VimbleMapFile::Save(*Row(5), file, s.store);
                break;
            case Content::Damaged:
                std::ofstream(file) << "{\"type\": \"VimbleMap\", \"fields\": {\"m_Layers\": 7}}";
                break;
        }
        TestHost host;
        s.studio->SetHost(host.Make(false));
        if (c.unsavedBefore) {
            ASSERT_TRUE(s.studio->editor()->Paint(0, {1, 40, 1}, 0, 0));
        }
        const VimbleMap* before = s.studio->map();
        for (int i = 0; i < c.handed; ++i) {
            host.toHandIn.push_back(file);
            Frame(s);
        }
        EXPECT_TRUE(StartsWith(s.studio->status(), c.status)) << s.studio->status();
        if (!c.opened) {
            EXPECT_EQ(s.studio->map(), before);
            EXPECT_EQ(s.studio->saveTarget(), start);
            continue;
        }
        ASSERT_NE(s.studio->map(), before);
        EXPECT_EQ(s.studio->map()->GetBlockCount(), 5);
        EXPECT_FALSE(s.studio->Unsaved());
        // Saved back where it came from, in either form, and handed out each time.
        EXPECT_EQ(s.studio->saveTarget(), file);
        ASSERT_TRUE(s.studio->editor()->Paint(0, {9, 0, 0}, 0, 0));
        ASSERT_TRUE(s.studio->Save(false));
        ASSERT_TRUE(s.studio->Save(true));
        const std::vector<std::filesystem::path> out{s.studio->SavePath(false), s.studio->SavePath(true)};
        EXPECT_EQ(host.handedOut, out);
        EXPECT_EQ(s.studio->status(), "Saved 6 blocks to " + out[1].filename().string() + " (downloaded).");
        EXPECT_EQ(VimbleMapFile::Load(file, s.store)->GetBlockCount(), 6);
    }
}

// Open… stands in the bottom row only where the platform has a file picker, and presses it; the row
// still holds every button apart, inside the status lines' width.
TEST(StudioFiles, OpenStandsInTheBottomRowOnlyWhereThereIsAPicker) {
    Session s(Scratch("picker.json"));
    engine::gui::GuiPass pass(s.engine);
    TestHost host;
    Frame(s);
    EXPECT_EQ(Item("Open\u2026"), nullptr) << "no picker, no Open button";
    s.studio->SetHost(host.Make(true));
    Frame(s);
    const engine::gui::GuiItem* open = Item("Open\u2026");
    ASSERT_NE(open, nullptr);
    const Vector2 p = ToInput(open->rect.center());
    s.driver->step = [&](int) {
        engine::Input::FeedMouseButton(0, true, p);
        engine::Input::FeedMouseButton(0, false, p);
        s.driver->step = nullptr;
    };
    Frame(s);
    EXPECT_EQ(host.picks, 1);

    std::vector<engine::gui::Rect> row;
    for (const char* text : {"Undo", "Redo", "Open\u2026", "Save .json", "Save .vmap", "Export .glb", "?"}) {
        const engine::gui::GuiItem* item = Item(text);
        ASSERT_NE(item, nullptr) << text;
        row.push_back(item->rect);
    }
    for (size_t i = 1; i < row.size(); ++i)
        EXPECT_GE(row[i].x, row[i - 1].x + row[i - 1].width) << "button " << i << " overlaps the one before";
    EXPECT_LE(row.back().x + row.back().width, Studio::kDesignWidth - 232 - 12);
}

TEST(StudioFiles, ExportGlbWritesBesideTheSaveTargetAndLeavesTheMapAndTheEngineAsTheyWere) {
    const std::filesystem::path glb = Scratch("exported.glb");
    std::filesystem::remove(glb);
    Session s(Scratch("exported.json"));
    TestHost host;
    s.studio->SetHost(host.Make(false));
    const uint64_t digest = MapDigest(*s.studio->map());
    ASSERT_TRUE(s.studio->ExportGlb()) << s.studio->status();
    EXPECT_EQ(s.studio->ExportPath(), glb);
    EXPECT_EQ(MapDigest(*s.studio->map()), digest) << "drawing the export changed the studio's map";
    EXPECT_EQ(engine::Engine::Current(), &s.engine) << "the studio's engine is not the current one again";
    EXPECT_EQ(host.handedOut, std::vector<std::filesystem::path>{glb});
    const auto read = engine::DurableFile::Read(glb, size_t{64} << 20);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_GE(read.bytes.size(), 12u);
    EXPECT_EQ(read.bytes.substr(0, 4), "glTF");
    EXPECT_TRUE(StartsWith(s.studio->status(), "Exported ")) << s.studio->status();
    EXPECT_NE(s.studio->status().find(" blocks to exported.glb (downloaded)."), std::string::npos)
        << s.studio->status();
    Frame(s);  // the studio's frame runs on after the export

    // Nothing shown, nothing to export: said, and the file is left alone.
    std::filesystem::remove(glb);
    for (int l = 0; l < s.studio->map()->LayerCount(); ++l)
        s.studio->editor()->SetLayerVisible(l, false);
    EXPECT_FALSE(s.studio->ExportGlb());
    EXPECT_TRUE(StartsWith(s.studio->status(), "Not exported: ")) << s.studio->status();
    EXPECT_NE(s.studio->status().find("no blocks to export"), std::string::npos) << s.studio->status();
    EXPECT_FALSE(std::filesystem::exists(glb));
    EXPECT_EQ(host.handedOut.size(), 1u);
}

// Every change is in the folder before the next frame; a frame without one writes nothing; the next
// run goes on from it with its save target (unless told another) and its unsaved edits counted.
TEST(StudioSession, TheMapBeingEditedIsKeptAfterEveryChangeAndBroughtBack) {
    const std::filesystem::path folder = Scratch("kept-session"), target = Scratch("kept-target.json");
    std::filesystem::remove_all(folder);
    StudioSession reader(folder);
    auto kept = [&] {
        std::optional<StudioSession::Kept> k = reader.Read();
        if (!k) {
            ADD_FAILURE() << "nothing kept in " << folder;
        }
        return k;
    };
    uint64_t edited = 0;
    {
        Session s(target, 1, 1280, 720, folder);
        Frame(s);
        auto k = kept();
        ASSERT_TRUE(k);
        EXPECT_EQ(MapDigest(*k->map), MapDigest(*s.studio->map())) << "the new map is not kept";
        EXPECT_FALSE(k->unsaved);
        EXPECT_EQ(k->saveTarget, target);
        const uint64_t writes = s.studio->session()->writes();
        Frame(s);
        EXPECT_EQ(s.studio->session()->writes(), writes) << "a frame without a change wrote the session";

        ASSERT_TRUE(s.studio->editor()->Paint(0, {2, 40, 2}, 0, 0));
        Frame(s);
        k = kept();
        ASSERT_TRUE(k);
        EXPECT_EQ(MapDigest(*k->map), MapDigest(*s.studio->map()));
        EXPECT_TRUE(k->unsaved);
        ASSERT_TRUE(s.studio->editor()->Undo());
        Frame(s);
        EXPECT_EQ(MapDigest(*kept()->map), MapDigest(*s.studio->map())) << "the undo is not kept";
        ASSERT_TRUE(s.studio->editor()->Redo());
        Frame(s);
        edited = MapDigest(*s.studio->map());
    }
    {
        Session s({}, 1, 1280, 720, folder);
        EXPECT_EQ(MapDigest(*s.studio->map()), edited);
        EXPECT_TRUE(s.studio->Unsaved());
        EXPECT_EQ(s.studio->saveTarget(), target);
        EXPECT_EQ(s.studio->status(),
                  "Back to the map being edited: " + std::to_string(s.studio->map()->GetBlockCount()) +
                      " blocks, with unsaved edits, to be saved to kept-target.json.");
        EXPECT_EQ(s.studio->editor()->UndoCount(), 0u) << "the history is not kept";
        // Generate asks before it replaces the edits a reload brought back.
        s.studio->Generate();
        EXPECT_EQ(MapDigest(*s.studio->map()), edited);
        ASSERT_TRUE(s.studio->Save(false));
        Frame(s);
        EXPECT_FALSE(kept()->unsaved);
    }
    {
        const std::filesystem::path other = Scratch("kept-other.json");
        Session s(other, 1, 1280, 720, folder);
        EXPECT_EQ(MapDigest(*s.studio->map()), edited);
        EXPECT_EQ(s.studio->saveTarget(), other) << "a save target given wins over the kept one";
        EXPECT_FALSE(s.studio->Unsaved());
    }
}

TEST(StudioSession, WhatAFolderHoldsComesBackAsFarAsItReads) {
    struct Case {
        const char* what;
        bool map;            // a map.vmap that reads
        const char* badMap;  // else these bytes in map.vmap (null: none)
        const char* notes;   // session.json (null: none)
        bool back;
        bool unsaved;
        const char* target;
    };
    const Case cases[] = {
        {"an empty folder", false, nullptr, nullptr, false, false, ""},
        {"a map and its notes", true, nullptr, R"({"saveTarget": "/maps/a.vmap", "unsaved": false})", true,
         false, "/maps/a.vmap"},
        {"a map without notes", true, nullptr, nullptr, true, true, "map.json"},
        {"a map with damaged notes", true, nullptr, "{\"saveTarget\": ", true, true, "map.json"},
        {"a map with notes of the wrong kinds", true, nullptr, R"({"saveTarget": 3, "unsaved": "no"})", true,
         true, "map.json"},
        {"a damaged map", false, "VMAP and then nothing right",
         R"({"saveTarget": "a.json", "unsaved": true})", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = Scratch("read-session");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        StudioSession session(folder);
        if (c.map) VimbleMapBinary::Save(*Row(3), session.MapFile());
        if (c.badMap) std::ofstream(session.MapFile()) << c.badMap;
        if (c.notes) std::ofstream(session.NotesFile()) << c.notes;
        const std::optional<StudioSession::Kept> kept = session.Read();
        ASSERT_EQ(kept.has_value(), c.back);
        if (c.back) {
            EXPECT_EQ(kept->map->GetBlockCount(), 3);
            EXPECT_EQ(kept->unsaved, c.unsaved);
            EXPECT_EQ(kept->saveTarget, c.target);
        }
        if (c.badMap) {
            // Moved aside, so that the next write starts afresh and the bytes are still there to look at.
            EXPECT_FALSE(std::filesystem::exists(session.MapFile()));
            int aside = 0;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                aside += entry.path().filename().string().rfind("map.vmap.corrupt-", 0) == 0;
            EXPECT_EQ(aside, 1);
        }
    }
}

// A session folder that cannot be made is said in the log; the studio goes on.
TEST(StudioSession, AFolderThatCannotBeMadeStopsNothing) {
    const std::filesystem::path blocker = Scratch("not-a-folder");
    std::filesystem::remove_all(blocker);
    std::ofstream(blocker) << "a file where the folder would be";
    StudioSession session(blocker / "session");
    std::string error;
    EXPECT_FALSE(session.Write(*Row(2), "map.json", true, &error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;

    engine::LogCapture log;
    Session s(Scratch("blocked.json"), 1, 1280, 720, blocker / "session");
    Frame(s);
    ASSERT_TRUE(s.studio->editor()->Paint(0, {3, 40, 3}, 0, 0));
    Frame(s);
    int said = 0;
    for (const engine::LogLine& line : log.Lines())
        said += line.text.find("the session could not be kept") != std::string::npos;
    EXPECT_EQ(said, 2) << "once for the new map and once for the edit, not once a frame";
    EXPECT_EQ(s.studio->session()->writes(), 0u);
}
