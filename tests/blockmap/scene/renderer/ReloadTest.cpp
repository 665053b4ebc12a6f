// A reload without forceRespawn visits only what can have changed since the last one. These tests hold
// it to what a walk over every block does: after any edit, such a reload leaves exactly what the walk
// over every block would have left.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "blockmap/scene/animators/VimbleAnimator.h"
#include "blockmap/scene/special/LayerFixingBlock.h"
#include "blockmap/scene/special/RandomBlock.h"
#include "engine/core/Random.h"
#include "tests/blockmap/scene/SceneTestSupport.h"

using namespace scene_test;

namespace {

// What a reload decides about one block object.
struct ObjectState {
    // Only compared, not followed, since the object may be gone by then. An object respawned at
    // another address counts as a difference even if all else matches.
    const SceneObject* object;
    std::string name;
    bool active;
    engine::EditorFlags flags;
    Vector3 position, scale;
    engine::Quaternion rotation;
    // Counts are enough to notice a component or child that was added or removed.
    size_t components, children;
    // Compares member by member and exactly, floats included: a second walk has to arrive at the
    // very same numbers.
    bool operator==(const ObjectState&) const = default;
};

// Takes a snapshot of the two levels below the root, first the layer objects and then their block
// objects, in child order. An object that changes places with a sibling therefore shows as a
// difference too.
std::vector<std::vector<ObjectState>> Objects(const Transform& root) {
    std::vector<std::vector<ObjectState>> out;
    for (const Transform* layer : root.children()) {
        auto& blocks = out.emplace_back();
        for (const Transform* b : layer->children()) {
            const SceneObject& o = b->object();
            blocks.push_back({&o, o.name(), o.activeSelf(), o.editorFlags(), b->localPosition(),
                              b->localScale(), b->localRotation(), o.components().size(),
                              size_t(b->childCount())});
        }
    }
    return out;
}

// Reports the first mismatch in layer and block order, for the failure message. The sizes are
// compared before the elements because the loops run to the walked side's bounds and index both
// sides with them.
std::string FirstDifference(const std::vector<std::vector<ObjectState>>& reloaded,
                            const std::vector<std::vector<ObjectState>>& walked) {
    if (reloaded.size() != walked.size()) return "another number of layer objects";
    for (size_t l = 0; l < walked.size(); ++l) {
        if (reloaded[l].size() != walked[l].size())
            return "another number of objects in layer " + std::to_string(l);
        for (size_t b = 0; b < walked[l].size(); ++b)
            if (!(reloaded[l][b] == walked[l][b]))
                return "layer " + std::to_string(l) + ", block " + std::to_string(b) + ": " +
                       reloaded[l][b].name + " after the reload, " + walked[l][b].name + " after the walk";
    }
    return "nothing";
}

// Counts the load hooks that run: a fresh object for a block that needed none shows as a call.
int hookCalls = 0;
class CountingBlock : public VBlock {
  public:
    void OnBlockLoaded(VimbleRenderer*, VimbleBlock*) override { ++hookCalls; }
    static void Reflect(engine::TypeBuilder&) {}
};

// A load hook that renumbers the record behind its own in the first layer.
class Renumbering : public VBlock {
  public:
    void OnBlockLoaded(VimbleRenderer* r, VimbleBlock* block) override {
        VimbleLayer* layer = (*r->Map())[0];
        // Finds its own record by address. The bound j + 1 keeps the access to the next record
        // inside the list, so the last record renumbers nothing, and a missing record behind its
        // own is skipped. A block outside the first layer finds no match and changes nothing.
        for (size_t j = 0; j + 1 < layer->Blocks.size(); ++j)
            if (layer->Blocks[j].get() == block && layer->Blocks[j + 1]) layer->Blocks[j + 1]->SetIndex(1);
    }
    static void Reflect(engine::TypeBuilder&) {}
};

// Entries 0 and 1 are plain and entry 2 counts its load hooks, so the first entry a test adds has
// index 3. The counter is shared by all tests in the file and starts from 0 in each.
class ReloadTest : public ::testing::Test, public MapFixture {
  protected:
    ReloadTest() {
        hookCalls = 0;
        palette->AddItem(Template("Grass"));             // 0
        // The scale differs from that of "Grass", so a block left with the wrong template's look
        // shows in its scale as well as in its name.
        palette->AddItem(Template("Stone", {1, 2, 1}));  // 1
        SceneObject* counted = Template("Counted");
        counted->AddComponent<CountingBlock>();
        palette->AddItem(counted);  // 2
    }

    // Reloads as asked, then walks every block once more: that walk must find nothing to do.
    void ExpectReloadLeavesWhatTheFullWalkLeaves(const std::string& what) {
        renderer->ReloadAll(false);
        const auto afterReload = Objects(root->transform());
        const int hooksAfterReload = hookCalls;
        // Makes the next unforced reload visit every block. Without this call the second reload
        // would have nothing to visit, and comparing the two snapshots would prove nothing.
        renderer->BlockObjectsChanged();
        renderer->ReloadAll(false);
        // A new object may get the address of the one it replaces and then compare equal. For
        // blocks with a counting hook the counter still gives it away.
        EXPECT_EQ(hookCalls, hooksAfterReload) << what << ": the walk over every block made new objects";
        const auto afterWalk = Objects(root->transform());
        EXPECT_TRUE(afterWalk == afterReload) << what << ": " << FirstDifference(afterReload, afterWalk);
    }
};

}  // namespace

TEST_F(ReloadTest, EachKindOfEditIsVisitedByTheNextReload) {
    struct Case {
        const char* what;
        std::function<void(ReloadTest&)> edit;
    };
    // Each edit meets the same start, built in the loop below: layer 0 has five records at {i, 0,
    // 0} with indices 0, 1, 0, 1, 0, and layer 1 has three at {i, 1, 0} with index 0 and turns 0,
    // 1, 2. In (*t.map)(3, 0) the 3 is the place and the 0 the layer.
    const Case cases[] = {
        {"a palette index set", [](ReloadTest& t) { (*t.map)(3, 0)->SetIndex(1); }},
        {"a rotation set", [](ReloadTest& t) { (*t.map)(2, 1)->SetRotZ(3); }},
        {"a position set",
         [](ReloadTest& t) {
             (*t.map)(1, 0)->SetPosition({7, 1, 7});
         }},
        {"a record replaced in place",
         [](ReloadTest& t) {
             auto& slot = (*t.map)[0]->Blocks[2];
             slot.reset();  // the new record may well take the old one's memory
             slot = std::make_unique<VimbleBlock>(Vector3Int(9, 0, 9), 1, 2);
         }},
        {"a record deleted and another made at its address (as the allocator allows), in its place",
         [](ReloadTest& t) {
             auto& slot = (*t.map)[0]->Blocks[2];
             const VimbleBlock* old = slot.get();
             slot.reset();
             // Records that miss the old address are parked here, which keeps their memory taken,
             // so the next attempt has to land somewhere else. After 64 misses the case goes on
             // with a record at another address. If one hits, the pointer alone cannot tell the
             // new record from the old.
             std::vector<std::unique_ptr<VimbleBlock>> tried;
             for (int i = 0; i < 64 && (!slot || slot.get() != old); ++i) {
                 if (slot) tried.push_back(std::move(slot));
                 slot = std::make_unique<VimbleBlock>(Vector3Int(9, 0, 9), 1, 2);
             }
         }},
        {"a record assigned another's contents in place",
         [](ReloadTest& t) { *(*t.map)(2, 0) = VimbleBlock(Vector3Int(9, 0, 9), 1, 2); }},
        {"the contents of two records swapped, the lists untouched",
         [](ReloadTest& t) { std::swap(*(*t.map)(0, 0), *(*t.map)(4, 0)); }},
        {"two records swapped in their list",
         [](ReloadTest& t) { std::swap((*t.map)[0]->Blocks[0], (*t.map)[0]->Blocks[4]); }},
        {"a record moved out of its place",
         [](ReloadTest& t) { (*t.map)[0]->Blocks[1] = std::move((*t.map)[0]->Blocks[3]); }},
        {"a record inserted in front",
         [](ReloadTest& t) {
             // All three old records move up one place without being changed themselves, so a
             // reload that looks only at changed records would leave the objects out of order.
             auto& blocks = (*t.map)[1]->Blocks;
             blocks.insert(blocks.begin(), std::make_unique<VimbleBlock>(Vector3Int(5, 0, 5), 0, 0));
         }},
        {"a record erased by hand",
         [](ReloadTest& t) { (*t.map)[0]->Blocks.erase((*t.map)[0]->Blocks.begin() + 1); }},
        {"a record appended by hand",
         [](ReloadTest& t) {
             // Index 2 is the counting entry: its hook should run in the reload, and one more run
             // in the walk afterwards fails the case.
             t.Record(1, {6, 0, 6}, 2);
         }},
        {"a missing record", [](ReloadTest& t) { (*t.map)[1]->Blocks[1].reset(); }},
        {"a record's new index names a special block", [](ReloadTest& t) { (*t.map)(0, 1)->SetIndex(2); }},
        {"layers swapped", [](ReloadTest& t) { t.map->SwipeLayer(0, 1); }},
        {"layers merged", [](ReloadTest& t) { t.map->MergeLayer(1, 0); }},
        {"a layer hidden", [](ReloadTest& t) { (*t.map)[1]->Visible = false; }},
        {"the palette's entry for a used index changed",
         [](ReloadTest& t) {
             // No record changes here. The records with index 1 keep it, while the template behind
             // that index becomes another one with another scale.
             t.palette->SetItemTemplate(1, t.Template("Big stone", {3, 3, 3}));
         }},
        {"a used template scaled",
         [](ReloadTest& t) {
             (*t.palette)[0]->transform().SetLocalScale({2, 1, 2});
         }},
        {"the cell size", [](ReloadTest& t) { t.renderer->SetCellSize(2); }},
        {"the pivot", [](ReloadTest& t) { t.renderer->SetTemplatePivot(VimbleTemplatePivotMode::Top); }},
        {"the scale mode", [](ReloadTest& t) { t.renderer->SetTemplateScale(VimbleTemplateScaleMode::One); }},
        {"the mode", [](ReloadTest& t) { t.renderer->SetMode(VimbleRendererMode::Release); }},
        {"another map",
         [](ReloadTest& t) {
             auto other = std::make_unique<VimbleMap>();
             other->AddLayer("Other").Blocks.push_back(
                 std::make_unique<VimbleBlock>(Vector3Int(1, 1, 1), 1, 0));
             // The renderer is pointed to the new map before the next line destroys the old one,
             // so it does not hold a dead pointer in between.
             t.renderer->SetMap(other.get());
             t.map = std::move(other);
         }},
        {"more records changed than the change log keeps",
         [](ReloadTest& t) {
             // The bound is inclusive, so this makes one call more than kChangeLogSize. n % 5
             // stays within layer 0's five records and n % 4 gives the turns 0 to 3. When a record
             // comes round again five steps later, its turn has moved on by one, so that call
             // changes it.
             for (size_t n = 0; n <= VimbleBlock::kChangeLogSize; ++n)
                 (*t.map)(int(n % 5), 0)->SetRotZ(int(n % 4));
         }},
        {"a block object destroyed by other code",
         [](ReloadTest& t) { t.engine.scene().DestroyImmediate(&t.Block(0, 2)->object()); }},
        {"a block object moved among its siblings by other code",
         [](ReloadTest& t) { t.Block(0, 4)->SetSiblingIndex(0); }},
        {"a block object switched off, then announced",
         [](ReloadTest& t) {
             t.Block(0, 3)->object().SetActive(false);
             // SetActive goes past the renderer, so this call is what tells it to look at all
             // blocks. OnlyTheChangedBlockIsVisited shows what happens when nobody calls it.
             t.renderer->BlockObjectsChanged();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReloadTest& t = *this;
        // The cases share one fixture. The map, mode, cell size, pivot, scale mode and palette
        // entry 1 are put back before each, so a case that edits one of them does not alter the
        // start of the next.
        t.map = std::make_unique<VimbleMap>();
        t.renderer->SetMap(t.map.get());
        t.renderer->SetMode(VimbleRendererMode::Develop);
        t.renderer->SetCellSize(1);
        t.renderer->SetTemplatePivot(VimbleTemplatePivotMode::Center);
        t.renderer->SetTemplateScale(VimbleTemplateScaleMode::LocalScaleAndCellSize);
        t.palette->SetItemTemplate(1, t.Template("Stone", {1, 2, 1}));
        for (int i = 0; i < 5; ++i)
            t.Record(0, {i, 0, 0}, i % 2);
        for (int i = 0; i < 3; ++i)
            t.Record(1, {i, 1, 0}, 0, i);
        // Forced, so that the objects fit the new map whatever the case before left under the
        // root.
        t.renderer->ReloadAll(true);
        c.edit(t);
        ExpectReloadLeavesWhatTheFullWalkLeaves(c.what);
    }
}

TEST_F(ReloadTest, OnlyTheChangedBlockIsVisited) {
    for (int i = 0; i < 50; ++i)
        Record(0, {i, 0, 0}, 0);
    renderer->ReloadAll(true);
    // Another block's object changed by code that does not say so: a visit would switch it on again.
    Block(0, 7)->object().SetActive(false);
    // The reference turns empty when its object is destroyed, which tells a replaced object from
    // one that was merely renamed.
    engine::Ref<SceneObject> kept(&Block(0, 30)->object());
    (*map)(30, 0)->SetIndex(2);
    renderer->ReloadAll(false);
    EXPECT_FALSE(kept);
    // A block whose template has a special block component is named "V" and its index; the others
    // are named "B" and their index.
    EXPECT_EQ(Block(0, 30)->object().name(), "V2");
    // No block used the counting entry at the first reload, so the single call belongs to the one
    // object made since.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(Block(0, 7)->object().activeSelf());
    // Once told, the next reload puts every block back.
    renderer->BlockObjectsChanged();
    renderer->ReloadAll(false);
    EXPECT_TRUE(Block(0, 7)->object().activeSelf());
}

TEST_F(ReloadTest, EditsThroughTheRendererNeedNoFurtherVisits) {
    for (int i = 0; i < 8; ++i)
        Record(0, {i, 0, 0}, 0);
    renderer->ReloadAll(true);
    // The new block lands at place 8, behind the first eight. Removing block 2 then moves it to 7,
    // which is where "B1" is looked for at the end.
    renderer->AddBlock(0, 1, {9, 0, 0}, 1);
    renderer->RemoveBlock(0, 2);
    (*map)(4, 0)->SetIndex(1);
    // The record is changed first, because the fresh object is built from what the record says at
    // the time of the call.
    renderer->RespawnBlock(0, 4, (*map)(4, 0));
    ExpectReloadLeavesWhatTheFullWalkLeaves("renderer edits");
    EXPECT_EQ(Block(0, 7)->object().name(), "B1");
    EXPECT_EQ(Block(0, 4)->object().name(), "B1");
}

TEST_F(ReloadTest, TwoRenderersOnOneMapEachSeeTheChanges) {
    for (int i = 0; i < 6; ++i)
        Record(0, {i, 0, 0}, 0);
    SceneObject* otherRoot = engine.scene().CreateObject("Second view");
    auto* other = otherRoot->AddComponent<VimbleRenderer>();
    other->SetMap(map.get());
    other->SetPalette(palette.get());
    renderer->ReloadAll(true);
    other->ReloadAll(true);
    // The second renderer sees the list changed and back again; the record's hint of where it was
    // found is the second renderer's, and the first must still find the record.
    auto& blocks = (*map)[0]->Blocks;
    std::swap(blocks[1], blocks[4]);
    other->ReloadAll(false);
    std::swap(blocks[1], blocks[4]);
    // After the second swap this is the original record 1 again, though the other renderer last
    // met it at place 4. To the first renderer the list looks untouched, with one changed record
    // at place 1.
    blocks[1]->SetIndex(1);
    ExpectReloadLeavesWhatTheFullWalkLeaves("first renderer");
    EXPECT_EQ(Block(0, 1)->object().name(), "B1");
}

TEST_F(ReloadTest, HooksThatChangeRecordsFurtherOnAreFollowedInTheSameReload) {
    // The walk over every block meets the renumbered record later in the same reload and gives it its
    // new object at once.
    SceneObject* renumbering = Template("Renumbering");
    renumbering->AddComponent<Renumbering>();
    palette->AddItem(renumbering);  // 3
    for (int i = 0; i < 6; ++i)
        Record(0, {i, 0, 0}, 0);
    renderer->ReloadAll(true);
    (*map)(2, 0)->SetIndex(3);
    // Visiting record 2 makes the renumbering object, and its hook sets record 3 to index 1 in the
    // middle of the reload. Record 3 was unchanged when the reload began, so a set of changes
    // fixed at the start would miss it.
    renderer->ReloadAll(false);
    EXPECT_EQ(Block(0, 3)->object().name(), "B1");
    ExpectReloadLeavesWhatTheFullWalkLeaves("after the hook");
}

TEST_F(ReloadTest, LayerFixingDuringAReloadIsFollowedAsTheFullWalkFollowsIt) {
    SceneObject* lily = Template("Lily");
    auto* fix = lily->AddComponent<LayerFixingBlock>();
    fix->SetTargetLayer("Water");
    fix->SetLogMessage(false);
    palette->AddItem(lily);  // 3
    map->AddLayer("Items");
    map->AddLayer("Water");
    for (int i = 0; i < 5; ++i)
        Record(0, {i, 1, 0}, 0);
    Record(1, {0, 0, 0}, 0);
    renderer->ReloadAll(true);
    (*map)(1, 0)->SetIndex(3);
    (*map)(3, 0)->SetIndex(3);
    renderer->ReloadAll(false);
    // Both lilies have moved by the end of the reload: 5 - 2 = 3 records are left in "Items", and
    // "Water" has 1 + 2 = 3, with as many objects.
    EXPECT_EQ((*map)[0]->BlockCount(), 3);
    EXPECT_EQ((*map)[1]->BlockCount(), 3);
    EXPECT_EQ(renderer->GetLayerTF(1)->childCount(), 3);
    ExpectReloadLeavesWhatTheFullWalkLeaves("after layer fixing");
}

TEST_F(ReloadTest, AnimatedBlocksArePutBackByTheNextReload) {
    for (int i = 0; i < 10; ++i)
        Record(0, {i, 0, 0}, 0);
    renderer->ReloadAll(true);
    auto* animator = root->AddComponent<VimbleAnimator>();
    animator->SetPlayOnStart(false);
    animator->SetDuration(10);
    animator->Play();  // its first step, inside the call, hides every block not yet due
    animator->Stop();
    int hidden = 0;
    for (int i = 0; i < 10; ++i)
        hidden += Block(0, i)->object().activeSelf() ? 0 : 1;
    // Had the animator hidden nothing, the last loop would pass without the reload doing anything.
    ASSERT_GT(hidden, 0);
    // The test does not call BlockObjectsChanged itself, yet an unforced reload has to switch the
    // hidden blocks on again.
    renderer->ReloadAll(false);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Block(0, i)->object().activeSelf()) << i;
}

// Random edits of every kind, one reload after each, three seeds.
class RandomReloadTest : public ReloadTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomReloadTest, EveryReloadLeavesWhatTheFullWalkLeaves) {
    SceneObject* random = Template("Random");
    random->AddComponent<RandomBlock>()->Templates() = {palette->Templates()[0], palette->Templates()[1]};
    palette->AddItem(random);  // 3
    // The edits and their arguments are drawn from this engine, so a failing step comes up again
    // when the same seed is run with the same standard library.
    std::mt19937 rng(GetParam());
    // Both ends are included, so an upper bound used as a list index has to be the size minus one.
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // There are 6 * 3 * 6 = 108 cells for the 90 records made at the start, which makes shared
    // cells likely.
    const auto randomPos = [&] { return Vector3Int(uniform(0, 5), uniform(0, 2), uniform(0, 5)); };
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < 30; ++i)
            Record(l, randomPos(), uniform(0, 3), uniform(0, 3));
    // Random blocks draw from the engine's own generator and not from rng, so it needs a fixed
    // seed as well.
    engine::Random::Seed(5);
    renderer->ReloadAll(true);

    // With no layers the upper bound would be -1, below the lower one, which the distribution does
    // not allow; max turns it into 0. Edits that fetch the layer check the pointer before using
    // it.
    const auto anyLayerIndex = [&] { return uniform(0, std::max(0, map->LayerCount() - 1)); };
    // Gives null when there is no layer, when the layer is empty and when the chosen slot is a
    // missing record, so callers test the result.
    const auto anyRecord = [&]() -> VimbleBlock* {
        VimbleLayer* l = (*map)[anyLayerIndex()];
        return l && !l->Blocks.empty() ? l->Blocks[size_t(uniform(0, l->BlockCount() - 1))].get() : nullptr;
    };
    // The edits go through the renderer, through the map and straight into the lists. Layer
    // numbers up to 3 and places up to 30 may name nothing, so the calls are tried with numbers
    // out of range too.
    const std::vector<std::function<void()>> edits = {
        [&] { renderer->AddBlock(anyLayerIndex(), uniform(0, 3), randomPos(), uniform(0, 3)); },
        [&] { renderer->RemoveBlock(anyLayerIndex(), uniform(0, 30)); },
        [&] {
            if (VimbleLayer* l = (*map)[anyLayerIndex()]; l && !l->Blocks.empty()) {
                const int at = uniform(0, l->BlockCount() - 1);
                if (VimbleBlock* b = l->Blocks[size_t(at)].get()) {
                    b->SetIndex(uniform(0, 3));
                    renderer->RespawnBlock(anyLayerIndex(), at, b);
                }
            }
        },
        [&] { renderer->SetLayerVisible(uniform(0, 3), uniform(0, 1) == 1); },
        [&] {
            if (VimbleBlock* b = anyRecord()) b->SetIndex(uniform(0, 3));
        },
        [&] {
            if (VimbleBlock* b = anyRecord()) b->SetRotZ(uniform(0, 3));
        },
        [&] {
            if (VimbleBlock* b = anyRecord()) b->SetPosition(randomPos());
        },
        [&] {
            // The upper bound is the block count itself, since inserting at the end is allowed and
            // appends.
            if (VimbleLayer* l = (*map)[anyLayerIndex()])
                l->Blocks.insert(l->Blocks.begin() + uniform(0, l->BlockCount()),
                                 std::make_unique<VimbleBlock>(randomPos(), uniform(0, 3), 0));
        },
        [&] {
            // The two places may turn out to be the same, and then the swap changes nothing.
            if (VimbleLayer* l = (*map)[anyLayerIndex()]; l && l->BlockCount() > 1)
                std::swap(l->Blocks[size_t(uniform(0, l->BlockCount() - 1))],
                          l->Blocks[size_t(uniform(0, l->BlockCount() - 1))]);
        },
        [&] {
            if (VimbleLayer* l = (*map)[anyLayerIndex()]; l && !l->Blocks.empty()) {
                auto& slot = l->Blocks[size_t(uniform(0, l->BlockCount() - 1))];
                slot.reset();
                // In about half of the cases the slot stays empty, and the reloads and edits that
                // follow have to deal with a missing record.
                if (uniform(0, 1) == 1) slot = std::make_unique<VimbleBlock>(randomPos(), uniform(0, 3), 0);
            }
        },
        [&] { map->SwipeLayer(uniform(0, 3), uniform(0, 3)); },
        [&] {
            const int from = uniform(0, 3), to = uniform(0, 3);
            if (from != to) map->MergeLayer(from, to);
        },
        [&] { map->RemoveOverlappedBlocks(uniform(-1, 3)); },
        [&] {
            // Four layers at most, in line with the layer numbers 0 to 3 that other edits draw.
            if (map->LayerCount() < 4) map->AddLayer("Layer " + std::to_string(map->LayerCount()));
        },
        [&] {
            if (VimbleLayer* l = (*map)[anyLayerIndex()]) l->Visible = !l->Visible;
        },
        [&] { palette->SwipeItem(uniform(0, 1), uniform(0, 1), map.get()); },
        [&] { renderer->SetCellSize(uniform(1, 2)); },
        [&] {
            renderer->SetMode(uniform(0, 1) == 1 ? VimbleRendererMode::Release : VimbleRendererMode::Develop);
        },
        [&] { renderer->ReloadAll(uniform(0, 3) == 0); },
    };
    for (int step = 0; step < 200; ++step) {
        // A place in the list of edits, also printed on failure. Adding or reordering edits
        // changes what the number means and which sequence a seed plays.
        const size_t which = size_t(uniform(0, int(edits.size()) - 1));
        edits[which]();
        ExpectReloadLeavesWhatTheFullWalkLeaves("step " + std::to_string(step) + ", edit " +
                                                std::to_string(which));
        // Stops at the first step that fails. Later steps would start from objects that are
        // already wrong and report differences that only follow from it.
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

// Each value runs the whole test once, which makes up to 3 * 200 = 600 random edits.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomReloadTest, ::testing::Values(20250301u, 11u, 4242u));
