// The studio's tools as a person uses them: a small map, the pointer moved over its cells and the keys
// pressed as a script gives them, then the blocks that changed, the renderer's block lookups against
// the walk over the records, and one undo step back to the map as it was. Below that, the shapes the
// tools are made of, and the scripts' own mistakes.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtx/string_cast.hpp>
#include <set>
#include <tuple>

#include "StudioScript.h"
#include "ToolShapes.h"
#include "blockmap/scene/index/VimbleBlockIndex.h"
#include "blockmap/scene/placement/BlockPlacement.h"
#include "engine/core/ContentError.h"
#include "engine/gui/GuiPass.h"
#include "tests/blockmap/studio/StudioTestSupport.h"

using namespace studio_test;
using vimble::studio::CellBox;
using vimble::studio::CellRegion;
using vimble::studio::Clip;
using vimble::studio::ClipBlock;
using vimble::studio::Mirror;
using vimble::studio::ScriptStep;
using vimble::studio::StudioScript;
namespace ToolShapes = vimble::studio::ToolShapes;

namespace {

// Entries of the default palette that are plain cubes (no special block, may turn).
constexpr int kSand = 0, kWater = 3, kRock = 5, kGrass = 9;

// A block as the tests compare them: layer, cell, entry, turn.
using Block = std::tuple<int, int, int, int, int, int>;

std::vector<Block> Cells(int layer, Vector3Int lo, Vector3Int hi, int index, int rot = 0) {
    std::vector<Block> out;
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                out.emplace_back(layer, x, y, z, index, rot);
    return out;
}
std::vector<Block> Join(std::initializer_list<std::vector<Block>> parts) {
    std::vector<Block> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An 8 x 8 floor of sand with four rocks in the far corner (from the view) and one alone, water in a
// second layer, and a hidden layer whose block the tools must neither see nor touch.
std::unique_ptr<VimbleMap> StartMap() {
    auto map = std::make_unique<VimbleMap>();
    map->name = "Tools";
    map->AddLayer("Ground");
    map->AddLayer("Items");
    map->AddLayer("Hidden");
    (*map)[2]->Visible = false;
    auto add = [&](int layer, Vector3Int cell, int index) {
        auto b = std::make_unique<VimbleBlock>();
        b->SetPosition(cell);
        b->SetIndex(index);
        (*map)[layer]->Blocks.push_back(std::move(b));
    };
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z)
            add(0, {x, 0, z}, kSand);
    for (int x = 0; x < 2; ++x)
        for (int z = 0; z < 2; ++z)
            add(0, {x, 1, z}, kRock);
    add(0, {7, 1, 0}, kRock);
    add(1, {0, 1, 7}, kWater);
    add(2, {4, 1, 4}, kGrass);
    return map;
}

std::multiset<Block> Blocks(const VimbleMap& map) {
    std::multiset<Block> out;
    for (int l = 0; l < map.LayerCount(); ++l)
        for (const auto& b : map[l]->Blocks)
            out.emplace(l, b->X(), b->Y(), b->Z(), b->Index(), b->RotZ());
    return out;
}

// Everything that tells two states apart: the records in list order with their data, and the objects.
std::vector<std::string> Snapshot(const VimbleMap& map, VimbleRenderer& renderer) {
    std::vector<std::string> lines;
    for (int l = 0; l < map.LayerCount(); ++l) {
        std::string line = map[l]->LayerName + (map[l]->Visible ? ":" : " hidden:");
        for (const auto& b : map[l]->Blocks)
            line += fmt::format(" ({},{},{} i{} r{} {})", b->X(), b->Y(), b->Z(), b->Index(), b->RotZ(),
                                b->Data());
        const engine::Transform* tf = renderer.GetLayerTF(l);
        line += " |";
        for (int j = 0; tf && j < tf->childCount(); ++j)
            line += " " + tf->GetChild(j)->object().name();
        lines.push_back(line);
    }
    return lines;
}

// The renderer's answer for every cell of the map's box and one cell round it, every layer and both
// visibilities, against the walk over the records.
void ExpectLookupsAgreeWithTheWalk(VimbleRenderer& renderer, const VimbleMap& map, const std::string& when) {
    const auto bounds = map.GetMapBounds(1.0f);
    const Vector3Int lo(glm::floor(bounds.min())), hi(glm::ceil(bounds.max()));
    int differ = 0, asked = 0;
    for (int x = lo.x - 1; x <= hi.x; ++x)
        for (int y = std::max(0, lo.y - 1); y <= hi.y; ++y)
            for (int z = lo.z - 1; z <= hi.z; ++z)
                for (int layer = -1; layer < map.LayerCount(); ++layer)
                    for (bool shown : {true, false}) {
                        ++asked;
                        if (renderer.GetBlockIndex({x, y, z}, layer, shown) !=
                            VimbleBlockIndex::LinearWalk(map, {x, y, z}, layer, shown))
                            ++differ;
                    }
    EXPECT_GT(asked, 0);
    EXPECT_EQ(differ, 0) << when << ": of " << asked << " lookups";
}

// Runs a script in the session until it is done (or too many frames went by).
bool Play(Session& s, const std::string& script) {
    s.script->steps = StudioScript::Parse(script, "case");
    for (int frame = 0; frame < 400; ++frame) {
        engine::Input::BeginFrame();
        s.engine.Tick(1.0f / 60);
        if (s.script->done()) return true;
    }
    return false;
}

}  // namespace

// Every tool, through the pointer and the keys, in both renderer modes: the blocks it changed, one
// undo step, and that step taking the map back exactly (records, their order and data, the objects).
TEST(StudioTools, EachToolIsOneUndoStepThroughThePointer) {
    struct Case {
        const char* name;
        const char* script;  // after "zoom 1.6", which keeps the map clear of the panels
        std::vector<Block> added, removed;
    };
    const Case cases[] = {
        {"paint on the floor", "tool paint\nentry 9\nclick cell 5 0 1", {{0, 5, 1, 1, kGrass, 0}}, {}},
        {"paint a square of three, turned; a hidden layer's block does not take its cell",
         "tool paint\nentry 9\nbrush 3\nrotation 1\nclick cell 4 0 4",
         Cells(0, {3, 1, 3}, {5, 1, 5}, kGrass, 1),
         {}},
        {"pick an entry, then paint with it",
         "tool pick\nclick cell 7 1 0\nwait 2\ntool paint\nclick cell 5 0 6",
         {{0, 5, 1, 6, kRock, 0}},
         {}},
        {"erase a square of three",
         "tool erase\nbrush 3\nclick cell 4 0 6",
         {},
         Cells(0, {3, 0, 5}, {5, 0, 7}, kSand)},
        {"box fill dragged over the floor",
         "tool box\nentry 3\npress cell 3 0 0\ndrag cell 5 0 1\nrelease cell 6 0 1",
         Cells(0, {3, 1, 0}, {6, 1, 1}, kWater),
         {}},
        {"box erase of the rocks",
         "tool box\nerases on\npress cell 0 1 0\nrelease cell 1 1 1",
         {},
         Cells(0, {0, 1, 0}, {1, 1, 1}, kRock)},
        {"line of grass",
         "tool line\nentry 9\npress cell 0 0 3\nrelease cell 7 0 5",
         {{0, 0, 1, 3, kGrass, 0},
          {0, 1, 1, 3, kGrass, 0},
          {0, 2, 1, 4, kGrass, 0},
          {0, 3, 1, 4, kGrass, 0},
          {0, 4, 1, 4, kGrass, 0},
          {0, 5, 1, 4, kGrass, 0},
          {0, 6, 1, 5, kGrass, 0},
          {0, 7, 1, 5, kGrass, 0}},
         {}},
        {"line erase of the floor's edge",
         "tool line\nerases on\npress cell 2 0 7\nrelease cell 6 0 7",
         {},
         Cells(0, {2, 0, 7}, {6, 0, 7}, kSand)},
        {"fill the connected rocks; the lone one stays", "tool fill\nentry 9\nclick cell 0 1 0",
         Cells(0, {0, 1, 0}, {1, 1, 1}, kGrass), Cells(0, {0, 1, 0}, {1, 1, 1}, kRock)},
        {"turn a block", "tool turn\nclick cell 7 1 0", {{0, 7, 1, 0, kRock, 1}}, {{0, 7, 1, 0, kRock, 0}}},
        {"paint mirrored along x, the image turned the other way",
         "tool paint\nentry 9\nrotation 1\nmirror x\nclick cell 2 0 5",
         {{0, 2, 1, 5, kGrass, 1}, {0, 5, 1, 5, kGrass, 3}},
         {}},
        {"box erase mirrored along x and z",
         "tool box\nerases on\nmirror xz\npress cell 2 0 2\nrelease cell 3 0 2",
         {},
         Join({Cells(0, {2, 0, 2}, {3, 0, 2}, kSand), Cells(0, {4, 0, 2}, {5, 0, 2}, kSand),
               Cells(0, {2, 0, 5}, {3, 0, 5}, kSand), Cells(0, {4, 0, 5}, {5, 0, 5}, kSand)})},
        {"select whole columns and delete them",
         "tool select\npress cell 0 1 0\nrelease cell 1 1 1\nkey delete",
         {},
         Join({Cells(0, {0, 0, 0}, {1, 0, 1}, kSand), Cells(0, {0, 1, 0}, {1, 1, 1}, kRock)})},
        {"select with shift (only the rocks), copy, paste beside them",
         "tool select\npress cell 0 1 0 shift\nrelease cell 1 1 1\nkey c ctrl\nkey v ctrl\nclick cell 5 0 5",
         Cells(0, {4, 1, 4}, {5, 1, 5}, kRock),
         {}},
        {"move the selected rocks",
         "tool select\npress cell 0 1 0 shift\nrelease cell 1 1 1\nkey m ctrl\nclick cell 5 0 5",
         Cells(0, {4, 1, 4}, {5, 1, 5}, kRock), Cells(0, {0, 1, 0}, {1, 1, 1}, kRock)},
        {"lift the selected rocks a cell",
         "tool select\npress cell 0 1 0 shift\nrelease cell 1 1 1\nkey pageup",
         Cells(0, {0, 2, 0}, {1, 2, 1}, kRock), Cells(0, {0, 1, 0}, {1, 1, 1}, kRock)},
        {"turn a selection of 3 x 2 columns a quarter about its middle",
         "tool select\npress cell 0 1 0\nrelease cell 2 0 1\nkey t",
         Join({Cells(0, {0, 0, 0}, {1, 0, 2}, kSand, 1), Cells(0, {0, 1, 1}, {1, 1, 2}, kRock, 1)}),
         Join({Cells(0, {0, 0, 0}, {2, 0, 1}, kSand), Cells(0, {0, 0, 2}, {1, 0, 2}, kSand),
               Cells(0, {0, 1, 0}, {1, 1, 1}, kRock)})},
    };
    for (const VimbleRendererMode mode : {VimbleRendererMode::Release, VimbleRendererMode::Develop}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (mode == VimbleRendererMode::Release ? ", Release" : ", Develop"));
            Session s(Scratch("tools.json"));
            engine::gui::GuiPass pass(s.engine);
            s.renderer().SetMode(mode);
            s.studio->ShowMap(StartMap());
            // The build-up shows blocks one by one; Develop mode's lookups find only shown ones.
            for (int frame = 0; frame < 600 && s.animator().IsPlaying(); ++frame)
                s.engine.Tick(1.0f / 60);
            ASSERT_FALSE(s.animator().IsPlaying());
            const VimbleMap& map = *s.studio->map();
            const auto start = Blocks(map);
            const auto startState = Snapshot(map, s.renderer());

            ASSERT_TRUE(Play(s, std::string("zoom 1.6\nwait 2\n") + c.script + "\nwait 2"));
            EXPECT_EQ(s.studio->editor()->UndoCount(), 1u) << s.studio->status();
            const auto after = Blocks(map);
            std::vector<Block> added, removed;
            std::set_difference(after.begin(), after.end(), start.begin(), start.end(),
                                std::back_inserter(added));
            std::set_difference(start.begin(), start.end(), after.begin(), after.end(),
                                std::back_inserter(removed));
            std::vector<Block> wantAdded = c.added, wantRemoved = c.removed;
            std::sort(wantAdded.begin(), wantAdded.end());
            std::sort(wantRemoved.begin(), wantRemoved.end());
            EXPECT_EQ(added, wantAdded) << s.studio->status();
            EXPECT_EQ(removed, wantRemoved) << s.studio->status();
            // A record and its object for every block, in the same places.
            for (int l = 0; l < map.LayerCount(); ++l)
                EXPECT_EQ(s.renderer().GetLayerTF(l)->childCount(), map[l]->BlockCount()) << "layer " << l;
            if (mode == VimbleRendererMode::Release)
                ExpectLookupsAgreeWithTheWalk(s.renderer(), map, "after the tool");

            ASSERT_TRUE(s.studio->editor()->Undo());
            EXPECT_EQ(Snapshot(map, s.renderer()), startState);
            if (mode == VimbleRendererMode::Release)
                ExpectLookupsAgreeWithTheWalk(s.renderer(), map, "after the undo");
            ASSERT_TRUE(s.studio->editor()->Redo());
            EXPECT_EQ(Blocks(map), after);
        }
    }
}

// Past the editor's bound a drag changes nothing, records nothing, and the status line says why.
TEST(StudioTools, AUsePastTheBoundIsToldInTheStatusLine) {
    Session s(Scratch("bound.json"));
    engine::gui::GuiPass pass(s.engine);
    s.studio->ShowMap(StartMap());
    for (int frame = 0; frame < 600 && s.animator().IsPlaying(); ++frame)
        s.engine.Tick(1.0f / 60);
    s.studio->editor()->SetMaxBlocks(7);
    const auto before = Blocks(*s.studio->map());
    ASSERT_TRUE(Play(s, "zoom 1.6\nwait 2\ntool box\nentry 9\npress cell 3 0 3\nrelease cell 5 0 5\nwait 2"));
    EXPECT_EQ(Blocks(*s.studio->map()), before);
    EXPECT_FALSE(s.studio->editor()->CanUndo());
    EXPECT_EQ(s.studio->status(),
              "Box: that would touch 8 blocks or more, past the 7 one edit may: nothing changed.");
}

// Lines are one cell per step along the longest axis, ends included; the brush a square across the
// face's axis; a mirror maps cells and boxes and turns the other way round.
TEST(ToolShapes, LinesBrushesAndMirrors) {
    struct LineCase {
        Vector3Int a, b;
        std::vector<Vector3Int> cells;
    };
    const LineCase lines[] = {
        {{2, 3, 4}, {2, 3, 4}, {{2, 3, 4}}},
        {{0, 0, 0}, {3, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {{0, 0, 0}, {-2, 2, 0}, {{0, 0, 0}, {-1, 1, 0}, {-2, 2, 0}}},
        {{0, 0, 0}, {4, 1, 2}, {{0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {3, 1, 2}, {4, 1, 2}}},
        {{5, 0, 5}, {1, 0, 4}, {{5, 0, 5}, {4, 0, 5}, {3, 0, 4}, {2, 0, 4}, {1, 0, 4}}},
    };
    for (const LineCase& c : lines)
        EXPECT_EQ(ToolShapes::Line(c.a, c.b), c.cells)
            << glm::to_string(c.a) << " to " << glm::to_string(c.b);
    // Far lines: every step one cell, nothing skipped, the end reached exactly.
    const auto far = ToolShapes::Line({-30000, 0, 100}, {30000, 700, -100});
    ASSERT_EQ(far.size(), 60001u);
    EXPECT_EQ(far.back(), Vector3Int(30000, 700, -100));
    for (size_t i = 1; i < far.size(); ++i)
        ASSERT_EQ(far[i].x - far[i - 1].x, 1) << i;

    struct BrushCase {
        Vector3Int center;
        int axis, size;
        CellBox box;
    };
    const BrushCase brushes[] = {
        {{3, 4, 5}, 1, 1, {{3, 4, 5}, {3, 4, 5}}},
        {{3, 4, 5}, 1, 3, {{2, 4, 4}, {4, 4, 6}}},
        {{3, 4, 5}, 0, 2, {{3, 4, 5}, {3, 5, 6}}},  // even: the extra cell on the high side
        {{3, 4, 5}, 2, 4, {{2, 3, 5}, {5, 6, 5}}},
    };
    for (const BrushCase& c : brushes)
        EXPECT_EQ(ToolShapes::BrushSquare(c.center, c.axis, c.size), c.box) << c.axis << " " << c.size;
    EXPECT_EQ(ToolShapes::FaceAxis({1, 2, 3}, {1, 3, 3}), 1);
    EXPECT_EQ(ToolShapes::FaceAxis({1, 2, 3}, {0, 2, 3}), 0);
    EXPECT_EQ(ToolShapes::FaceAxis({1, 2, 3}, {1, 2, 4}), 2);
    EXPECT_EQ(ToolShapes::FaceAxis({1, 0, 3}, {1, 0, 3}), 1);  // the ground

    Mirror m;
    m.x = true;
    m.sumX = 7;  // the plane between cells 3 and 4
    m.sumZ = 4;  // through cell 2
    const auto onlyX = m.Parts(CellRegion({{0, 1, 0}, {1, 1, 2}}), 1);
    ASSERT_EQ(onlyX.size(), 2u);
    EXPECT_EQ(onlyX[1].region.boxes()[0], (CellBox{{6, 1, 0}, {7, 1, 2}}));
    EXPECT_EQ(onlyX[1].rot, 3);
    m.z = true;
    const auto both = m.Parts(CellRegion({{0, 0, 0}, {0, 0, 0}}), 1);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_EQ(both[2].region.boxes()[0].lo, Vector3Int(0, 0, 4));
    EXPECT_EQ(both[2].rot, 3);
    EXPECT_EQ(both[3].region.boxes()[0].lo, Vector3Int(7, 0, 4));
    EXPECT_EQ(both[3].rot, 1);  // two mirrors are a half turn: the turn keeps its sense

    // A region of many unit boxes answers Contains like trying every box.
    const CellRegion many = CellRegion::OfCells(ToolShapes::Line({0, 0, 0}, {40, 9, 13}));
    for (int x = -1; x <= 41; ++x)
        for (int z = -1; z <= 14; ++z)
            for (int y = 0; y <= 10; ++y) {
                const bool listed =
                    std::any_of(many.boxes().begin(), many.boxes().end(), [&](const CellBox& b) {
                        return b.Contains({x, y, z});
                    });
                ASSERT_EQ(many.Contains({x, y, z}), listed) << x << " " << y << " " << z;
            }
}

// A clip turns as a block's own quarter turn turns space, about its box, which swaps width and depth;
// blocks whose entry must not turn keep their turn.
TEST(ToolShapes, ClipsTurnLikeBlocks) {
    Clip clip;
    clip.size = {3, 2, 2};
    clip.blocks = {{0, {0, 0, 0}, 1, 0, ""}, {1, {2, 1, 0}, 2, 3, "x"}, {0, {1, 0, 1}, 7, 2, ""}};
    const Clip turned = clip.Turned([](int32_t index) { return index != 7; });
    EXPECT_EQ(turned.size, Vector3Int(2, 2, 3));
    ASSERT_EQ(turned.blocks.size(), 3u);
    const engine::Quaternion& quarter = VimbleMapEditor::Core::BlockPlacement::QuarterTurns(1);
    const engine::Vector3 middle = (engine::Vector3(clip.size) - 1.0f) * 0.5f,
                          turnedMiddle = (engine::Vector3(turned.size) - 1.0f) * 0.5f;
    for (size_t i = 0; i < clip.blocks.size(); ++i) {
        // Where the renderer's quarter turn takes the block about the box's middle.
        const engine::Vector3 expected =
            quarter * (engine::Vector3(clip.blocks[i].offset) - middle) + turnedMiddle;
        EXPECT_EQ(turned.blocks[i].offset, Vector3Int(glm::round(expected))) << i;
        EXPECT_EQ(turned.blocks[i].layer, clip.blocks[i].layer);
        EXPECT_EQ(turned.blocks[i].data, clip.blocks[i].data);
    }
    EXPECT_EQ(turned.blocks[0].rot, 1);
    EXPECT_EQ(turned.blocks[1].rot, 0);
    EXPECT_EQ(turned.blocks[2].rot, 2) << "an entry that must not turn keeps its turn";
    // Four quarters are the clip again.
    auto all = [](int32_t) { return true; };
    EXPECT_EQ(clip.Turned(all).Turned(all).Turned(all).Turned(all).blocks, clip.blocks);
}

// A script's mistakes are told with the file and line before anything runs.
TEST(StudioScriptTest, MistakesNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"wait 3\nfly away", "s:2: no step 'fly'"},
        {"tool hammer", "s:1: no tool 'hammer'"},
        {"# fine\n\nwait -1", "s:3: '-1' is not a whole number from 1 to 100000"},
        {"brush 12", "s:1: '12' is not a whole number from 1 to 9"},
        {"press cell 1 2", "s:1: 'press' takes 4 words after it"},
        {"click corner 1 2", "s:1: 'corner' is not a point"},
        {"key hyper", "s:1: no key 'hyper'"},
        {"key m alt", "s:1: 'alt' is neither shift nor ctrl"},
        {"mirror y", "s:1: 'mirror' is x, z, xz or off"},
        {"zoom 0", "s:1: 'zoom' takes a factor above 0"},
        {"shot", "s:1: 'shot' takes 1 word after it"},
    };
    for (const auto& [text, message] : cases) {
        try {
            StudioScript::Parse(text, "s");
            ADD_FAILURE() << text << ": no error";
        } catch (const engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    const auto steps = StudioScript::Parse("tool Box\nclick top 3 4 shift\nkey z ctrl shift\nmirror xz", "s");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].number, static_cast<int>(Studio::Tool::Box));
    EXPECT_EQ(steps[1].point, ScriptStep::PointKind::Top);
    EXPECT_TRUE(steps[1].shift);
    EXPECT_TRUE(steps[2].ctrl && steps[2].shift);
    EXPECT_TRUE(steps[3].mirrorX && steps[3].mirrorZ);
}
