/*
 * Runs each palette edit on a small palette and compares two results: the order of the entries and
 * the index every map block holds afterwards. A test creates templates in the fixture's scene,
 * adds them to a palette, builds a map with MapUsing, runs one edit and reads both sides back
 * through Names and Indices. Blocks refer to templates only by position, so an edit that moves
 * entries has to renumber the map it is given. The later tests cover sorting under several locales
 * and the snapshot that the map takes of its blocks' templates.
 */
#include "blockmap/core/VimblePalette.h"

#include <gtest/gtest.h>

#include "blockmap/core/VimbleMap.h"
#include "engine/core/Scene.h"
#include "tests/blockmap/core/LocaleEnvironment.h"

using namespace VimbleMapEditor::Core;
using engine::SceneObject;

namespace {

// Templates live in a scene that never runs, as the content store keeps them.
class PaletteTest : public ::testing::Test {
  protected:
    // Sorting follows the user's locale: the root collation unless a test says otherwise.
    PaletteTest() { locale.Use(std::nullopt); }

    // The scene owns the object, so palettes and tests hold it without freeing it. Tests that need
    // one template in two entries must reuse the returned pointer, since a second call creates
    // another object.
    SceneObject* Template(const std::string& name) { return scene.CreateObject(name); }

    // Entry names, "-" for an empty entry.
    static std::vector<std::string> Names(const VimblePalette& p) {
        std::vector<std::string> out;
        // The test on t is false for an entry added as null, so such entries can be compared by
        // position like any other.
        for (const auto& t : p.Templates())
            out.push_back(t ? t->name() : "-");
        return out;
    }
    // One layer with one block per given index, a missing block in the middle, and a second layer.
    static std::unique_ptr<VimbleMap> MapUsing(const std::vector<int>& indices) {
        auto map = std::make_unique<VimbleMap>();
        VimbleLayer& first = map->AddLayer("a");
        for (size_t i = 0; i < indices.size(); ++i) {
            // The null block goes in just before the second real one, so it appears only for lists
            // of two or more: {0, 5} gives [0, null, 5], while {2} gives a single block.
            if (i == 1) first.Blocks.push_back(nullptr);
            first.Blocks.push_back(std::make_unique<VimbleBlock>());
            first.Blocks.back()->SetIndex(indices[i]);
        }
        // The second layer stays empty, so code that walks the map also meets a layer without
        // blocks.
        map->AddLayer("b");
        return map;
    }
    // Missing blocks are skipped, so the result lines up one to one with the list passed to
    // MapUsing.
    static std::vector<int> Indices(const VimbleMap& map) {
        std::vector<int> out;
        for (const auto& l : map.Layers())
            for (const auto& b : l->Blocks)
                if (b) out.push_back(b->Index());
        return out;
    }

    LocaleEnvironment locale;
    engine::Scene scene{nullptr, "Templates"};
};

}  // namespace

TEST_F(PaletteTest, IndexingNeverSubstitutesTheFallback) {
    VimblePalette p;
    p.AddItem(Template("A"));
    p.AddItem(Template("B"));
    p.AddItem(nullptr);
    // With a fallback set, any lookup that substituted it would return F instead of null, for the
    // empty entry 2 as well as for the indices 3 and -1 outside the palette.
    p.SetFailback(Template("F"));
    EXPECT_EQ(p.Count(), 3);
    EXPECT_EQ(p[1]->name(), "B");
    EXPECT_EQ(p[2], nullptr);
    EXPECT_EQ(p[3], nullptr);
    EXPECT_EQ(p[-1], nullptr);
    EXPECT_EQ(p.Failback()->name(), "F");
}

TEST_F(PaletteTest, SetItemTemplateReplacesOnlyEntriesThatExist) {
    VimblePalette p;
    p.AddItem(Template("A"));
    p.SetItemTemplate(0, Template("B"));
    // Index 1 equals the count here. The call must not append, so C never shows up in the names.
    p.SetItemTemplate(1, Template("C"));
    p.SetItemTemplate(-1, Template("C"));
    EXPECT_EQ(Names(p), (std::vector<std::string>{"B"}));
}

TEST_F(PaletteTest, EditsThatMoveEntriesKeepEveryBlockOnItsTemplate) {
    // Palette [A, B, C]; blocks use 0, 1, 2, an index past the end (7) and -1.
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to a plain function pointer. A null
        // map is a valid second argument.
        void (*edit)(VimblePalette&, VimbleMap*);
        std::vector<std::string> palette;
        std::vector<int> blocks;
    };
    // In "move 0 to 2", [A, B, C] becomes [B, C, A], so the block on A goes from 0 to 2, B's from
    // 1 to 0 and C's from 2 to 1. Deleting B leaves its block at -1. Duplicating 0 puts the copy
    // right behind the original, and A's block stays on the first of the two. The indices 7 and -1
    // name no entry and pass through every edit unchanged.
    const Case cases[] = {
        {"delete 1",
         [](VimblePalette& p, VimbleMap* m) { p.DeleteItem(1, m); },
         {"A", "C"},
         {0, -1, 1, 7, -1}},
        {"duplicate 0",
         [](VimblePalette& p, VimbleMap* m) { p.DuplicateItem(0, m); },
         {"A", "A", "B", "C"},
         {0, 2, 3, 7, -1}},
        {"duplicate 2",
         [](VimblePalette& p, VimbleMap* m) { p.DuplicateItem(2, m); },
         {"A", "B", "C", "C"},
         {0, 1, 2, 7, -1}},
        {"move 0 to 2",
         [](VimblePalette& p, VimbleMap* m) { p.MoveItem(0, 2, m); },
         {"B", "C", "A"},
         {2, 0, 1, 7, -1}},
        {"move 2 to 0",
         [](VimblePalette& p, VimbleMap* m) { p.MoveItem(2, 0, m); },
         {"C", "A", "B"},
         {1, 2, 0, 7, -1}},
        {"swipe 0 2",
         [](VimblePalette& p, VimbleMap* m) { p.SwipeItem(0, 2, m); },
         {"C", "B", "A"},
         {2, 1, 0, 7, -1}},
        {"move 1 to 1",
         [](VimblePalette& p, VimbleMap* m) { p.MoveItem(1, 1, m); },
         {"A", "B", "C"},
         {0, 1, 2, 7, -1}},
        {"move 1 to 3",
         [](VimblePalette& p, VimbleMap* m) { p.MoveItem(1, 3, m); },
         {"A", "B", "C"},
         {0, 1, 2, 7, -1}},
        {"swipe 0 3",
         [](VimblePalette& p, VimbleMap* m) { p.SwipeItem(0, 3, m); },
         {"A", "B", "C"},
         {0, 1, 2, 7, -1}},
        {"delete 3",
         [](VimblePalette& p, VimbleMap* m) { p.DeleteItem(3, m); },
         {"A", "B", "C"},
         {0, 1, 2, 7, -1}},
        {"delete -1",
         [](VimblePalette& p, VimbleMap* m) { p.DeleteItem(-1, m); },
         {"A", "B", "C"},
         {0, 1, 2, 7, -1}},
        {"duplicate 3",
         [](VimblePalette& p, VimbleMap* m) { p.DuplicateItem(3, m); },
         {"A", "B", "C"},
         {0, 1, 2, 7, -1}},
        {"sort by name",
         [](VimblePalette& p, VimbleMap* m) { p.SortByName(m); },
         {"A", "B", "C"},
         {0, 1, 2, 7, -1}},
    };
    SceneObject* a = Template("A");
    SceneObject* b = Template("B");
    SceneObject* c = Template("C");
    for (const Case& k : cases) {
        // Each edit runs twice: the palette must come out the same with and without a map, and a
        // map that was not passed must keep its original indices.
        for (bool withMap : {true, false}) {
            VimblePalette p;
            for (SceneObject* t : {a, b, c})
                p.AddItem(t);
            // Palette and map are rebuilt for each pass, so no edit sees the result of an earlier
            // one. Only the three templates are shared.
            auto map = MapUsing({0, 1, 2, 7, -1});
            k.edit(p, withMap ? map.get() : nullptr);
            EXPECT_EQ(Names(p), k.palette) << k.what;
            EXPECT_EQ(Indices(*map), withMap ? k.blocks : std::vector<int>({0, 1, 2, 7, -1})) << k.what;
        }
    }
}

TEST_F(PaletteTest, RenumberingMovesBlocksToTheFirstOccurrenceOfTheirTemplate) {
    SceneObject* a = Template("A");
    SceneObject* b = Template("B");
    {
        // Equal indices pass the check: nothing moves, but the renumbering runs.
        VimblePalette p;
        // The same pointer fills entries 0 and 2, so two positions stand for one template and
        // renumbering has to choose between them.
        for (SceneObject* t : {a, b, a})
            p.AddItem(t);
        auto map = MapUsing({2, 1});
        // The block on 2 uses template A, whose first occurrence is 0, so {2, 1} becomes {0, 1}
        // although the entries stay put. An index outside the palette would instead end the call
        // before any renumbering.
        p.SwipeItem(1, 1, map.get());
        EXPECT_EQ(Names(p), (std::vector<std::string>{"A", "B", "A"}));
        EXPECT_EQ(Indices(*map), (std::vector<int>{0, 1}));
    }
    {
        // Deleting one occurrence sends its blocks to the other one, not to -1.
        VimblePalette p;
        for (SceneObject* t : {a, b, a})
            p.AddItem(t);
        auto map = MapUsing({0, 1, 2});
        p.DeleteItem(0, map.get());
        // The palette is now [B, A]: the blocks that were on 0 and 2 both used A and land on 1,
        // and B's block goes from 1 to 0.
        EXPECT_EQ(Indices(*map), (std::vector<int>{1, 0, 1}));
    }
}

TEST_F(PaletteTest, BlocksOnEmptyOrDestroyedEntriesKeepTheirIndex) {
    SceneObject* a = Template("A");
    SceneObject* b = Template("B");
    SceneObject* gone = Template("Gone");
    VimblePalette p;
    // The cast gives every element of the braced list the same type. A bare nullptr would keep the
    // list's type from being deduced.
    for (SceneObject* t : {a, static_cast<SceneObject*>(nullptr), b, gone})
        p.AddItem(t);
    // The palette is not told about the destruction, yet entry 3 then reads as null and counts as
    // empty.
    scene.DestroyImmediate(gone);
    EXPECT_EQ(p[3], nullptr);

    auto map = MapUsing({1, 2, 3, 0});
    // B's block goes from 2 to 0 and A's from 0 to 2. The blocks on 1 and 3 have no template to
    // follow, so they keep their numbers.
    p.SwipeItem(0, 2, map.get());  // [B, -, A, -]
    EXPECT_EQ(Indices(*map), (std::vector<int>{1, 0, 3, 2}));
}

TEST_F(PaletteTest, RemoveEmptyKeepsTheOrderAndLeavesMapsAlone) {
    VimblePalette p;
    p.AddItem(Template("A"));
    p.AddItem(nullptr);
    p.AddItem(Template("B"));
    auto map = MapUsing({2});
    // RemoveEmpty takes no map, so the block that pointed at B through index 2 still holds 2
    // although B has moved to 1.
    p.RemoveEmpty();
    EXPECT_EQ(Names(p), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Indices(*map), (std::vector<int>{2}));
}

TEST_F(PaletteTest, SortGathersEmptyEntriesAtTheEndAndSortByNameAtTheStart) {
    SceneObject* stone = Template("Stone");
    SceneObject* grass = Template("Grass");
    const auto fill = [&](VimblePalette& p) {
        for (SceneObject* t : {static_cast<SceneObject*>(nullptr), stone, grass})
            p.AddItem(t);
    };
    VimblePalette sorted, byName;
    fill(sorted);
    fill(byName);
    // The blocks stand for Stone (1), Grass (2) and the empty entry (0). Only SortByName receives
    // the map, and it turns {1, 2} into {2, 1}.
    auto map = MapUsing({1, 2, 0});
    sorted.Sort();
    EXPECT_EQ(Names(sorted), (std::vector<std::string>{"Grass", "Stone", "-"}));
    byName.SortByName(map.get());
    EXPECT_EQ(Names(byName), (std::vector<std::string>{"-", "Grass", "Stone"}));
    EXPECT_EQ(Indices(*map), (std::vector<int>{2, 1, 0}));  // the empty entry's block keeps 0
}

TEST_F(PaletteTest, SortingUsesTheLinguisticOrderWithManyEmptyEntries) {
    VimblePalette p;
    // An empty string stands for a null entry. The three of them are spread through the list, so
    // the comparison has to handle empty against empty as well as empty against named.
    for (const char* name : {"stone", "", "Stone", "apple", "", "Banana", "", "block10", "block2"})
        p.AddItem(*name ? Template(name) : nullptr);
    p.Sort();
    // Letters compare before case, so "apple" precedes "Banana" and "stone" comes directly before
    // "Stone"; plain byte order would put the capitals first. Digits compare one at a time, which
    // puts "block10" ahead of "block2".
    EXPECT_EQ(Names(p), (std::vector<std::string>{"apple", "Banana", "block10", "block2", "stone", "Stone",
                                                  "-", "-", "-"}));
    // The input is the result of Sort, so the three empty entries have to travel from the end to
    // the start. Without a map only the palette changes.
    p.SortByName(nullptr);
    EXPECT_EQ(Names(p), (std::vector<std::string>{"-", "-", "-", "apple", "Banana", "block10", "block2",
                                                  "stone", "Stone"}));
}

TEST_F(PaletteTest, SortingFollowsTheUsersCollationLocale) {
    const std::string oel = "\xC3\x96l", zhuk = "\xD0\xB6\xD1\x83\xD0\xBA", yozh = "\xD1\x91\xD0\xB6";
    struct Case {
        const char* lcAll;
        std::vector<std::string> sorted;
    };
    // The same names sort differently per locale: Swedish places the name with the umlaut after
    // Zebra, Russian puts the Cyrillic names before the Latin ones, and "C" places the umlaut name
    // between Apfel and Zebra.
    const Case cases[] = {
        {"sv_SE.UTF-8", {"Apfel", "Zebra", oel, yozh, zhuk, "-"}},
        {"ru_RU.UTF-8", {yozh, zhuk, "Apfel", oel, "Zebra", "-"}},
        {"C", {"Apfel", oel, "Zebra", yozh, zhuk, "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcAll);
        locale.Use(c.lcAll);
        VimblePalette sorted, p;
        // Both palettes get the same names in the same order, but each has template objects of its
        // own.
        for (VimblePalette* palette : {&sorted, &p})
            for (const std::string& name :
                 {zhuk, std::string("Zebra"), std::string(), oel, yozh, std::string("Apfel")})
                palette->AddItem(name.empty() ? nullptr : Template(name));
        sorted.Sort();
        EXPECT_EQ(Names(sorted), c.sorted);
        auto map = MapUsing({1, 3, 0});  // Zebra, Öl, жук
        p.SortByName(map.get());
        std::vector<std::string> byName = c.sorted;
        // Rotating the reversed range by one step moves the last element to the front and shifts
        // the rest back by one.
        std::rotate(byName.rbegin(), byName.rbegin() + 1, byName.rend());  // the empty entry first
        EXPECT_EQ(Names(p), byName);
        // Every block still names its template.
        const auto& entries = p.Templates();
        std::vector<std::string> used;
        // The indices are used without a range check. That holds because the map refers only to
        // named entries, which SortByName must keep inside the palette.
        for (int index : Indices(*map))
            used.push_back(entries[static_cast<size_t>(index)]->name());
        EXPECT_EQ(used, (std::vector<std::string>{"Zebra", oel, zhuk}));
    }
}

TEST_F(PaletteTest, SortByNameOnAnEmptyPaletteDoesNothing) {
    VimblePalette p;
    auto map = MapUsing({0, 3});
    // With no entries there is nothing to renumber against, so the blocks keep 0 and 3 and are not
    // reset to -1.
    p.SortByName(map.get());
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(Indices(*map), (std::vector<int>{0, 3}));
}

TEST_F(PaletteTest, SnapshotIsNoneWithoutAPaletteAndFollowsTheLayers) {
    VimblePalette p;
    SceneObject* a = Template("A");
    p.AddItem(a);
    // The palette has one entry, so index 0 finds a template and index 5 lies past the end.
    auto map = MapUsing({0, 5});
    EXPECT_FALSE(map->GetBlockTemplates(nullptr).has_value());
    const auto snapshot = map->GetBlockTemplates(&p);
    ASSERT_TRUE(snapshot.has_value());
    // The snapshot has one list per layer and one entry per block slot, here [A, empty, empty] and
    // an empty list. An entry is empty both for a missing block and for an index without a
    // template.
    ASSERT_EQ(snapshot->size(), 2u);
    ASSERT_EQ((*snapshot)[0].size(), 3u);  // the missing block has an entry too
    EXPECT_EQ((*snapshot)[0][0].Get(), a);
    EXPECT_FALSE((*snapshot)[0][1]);
    EXPECT_FALSE((*snapshot)[0][2]);
    EXPECT_TRUE((*snapshot)[1].empty());

    // A snapshot shorter than the map leaves the blocks it does not cover alone.
    BlockTemplateSnapshot partial = {{}};
    map->SetBlockTemplateIndexs(&partial, &p);
    // Without a snapshot, or without a palette to look templates up in, the call changes nothing.
    map->SetBlockTemplateIndexs(nullptr, &p);
    map->SetBlockTemplateIndexs(&*snapshot, nullptr);
    EXPECT_EQ(Indices(*map), (std::vector<int>{0, 5}));
}
