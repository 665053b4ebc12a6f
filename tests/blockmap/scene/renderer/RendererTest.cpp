/*
 * Checks what VimbleRenderer makes of a map: the layer and block objects with their names, flags,
 * placement, colliders and load hooks. A test records blocks into the fixture's map, calls
 * ReloadAll or an editing method, and reads the objects back by layer and place, since a block's
 * object stands at its record's place. An unforced reload may reuse objects whose name still fits,
 * while a forced one rebuilds them, and several tests run one after the other to tell them apart.
 * Load hooks and destructions are written to two namespace-level logs, which have to be cleared
 * before they are used.
 */
#include <gtest/gtest.h>

#include <functional>

#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/scene/special/AdaptiveBlock.h"
#include "blockmap/scene/special/RandomBlock.h"
#include "blockmap/scene/special/VBlock.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/StaticGroup.h"
#include "tests/blockmap/scene/SceneTestSupport.h"

using namespace scene_test;
using engine::EditorFlags;

namespace {

// Checks each axis on its own with an absolute tolerance, so a failure shows which axis is off.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Counts the object's own collider as well as those below it: a crate with a collider and a lid
// with another give 2.
int BoxColliders(const SceneObject& o) {
    return int(o.FindAllInChildren<engine::BoxCollider>(true).size());
}

// Counts its load hooks, in the order they run, and may remove itself.
std::vector<std::string> hookCalls;
class CountingBlock : public VBlock {
  public:
    std::string tag = "a";
    bool removeSelf = false;
    void OnBlockLoaded(VimbleRenderer* renderer, VimbleBlock* block) override {
        hookCalls.push_back(tag + (renderer ? " renderer" : " none") + (block ? " block" : " no block") +
                            " " + object().name());
        // Destroys this very component from inside its own hook, so no member may be touched after
        // this line; the tag and the name are read above for that reason. The caller's walk over
        // the special components has to survive it as well.
        if (removeSelf) scene().DestroyImmediate(this);
    }
    static void Reflect(engine::TypeBuilder& b) {
        // The tests set both fields on the template and expect them on the spawned copies, whose
        // hooks read them.
        b.Field("tag", &CountingBlock::tag).Field("removeSelf", &CountingBlock::removeSelf);
    }
};

class RendererTest : public ::testing::Test, public MapFixture {
  protected:
    void SetUp() override { hookCalls.clear(); }
};

// Adds its object's name to `destroyed` when destroyed and, with `makesAChild`, makes a child "d" of
// its parent then.
std::string destroyed;
struct NotesItsDestruction : engine::Component {
    bool makesAChild = false;
    void OnDestroyed() {
        destroyed += object().name();
        // The new child goes to the parent, beside the object being destroyed, and so turns up in
        // the very list the caller is emptying.
        if (makesAChild) scene().CreateObject("d", transform().parent());
    }
};

}  // namespace

TEST_F(RendererTest, BlocksArePlacedUnderEveryPivotAndScaleMode) {
    struct Case {
        const char* what;
        float cell;
        VimbleTemplatePivotMode pivot;
        VimbleTemplateScaleMode scale;
        Vector3 templateScale;
        Vector3Int pos;
        int rot;
        // Expected results. The collider's size and centre are in the object's local units, before
        // its own scale is applied.
        Vector3 position, localScale, colliderSize, colliderCentre;
    };
    using P = VimbleTemplatePivotMode;
    using S = VimbleTemplateScaleMode;
    // A position is pos * cell, with half a cell added on y for Top and taken off for Bottom:
    // level 3 with cell 2 gives 6, 7 or 5. The collider fills one cell whatever the scale, so its
    // size is cell / localScale, as in 2 / 0.5 = 4, and its centre lies half that size the other
    // way from the pivot. A scale of 0 gives 10000, as if divided by 0.0001. An unknown pivot acts
    // as Center and an unknown scale mode as One.
    const Case cases[] = {
        {"defaults",
         1,
         P::Center,
         S::LocalScaleAndCellSize,
         {1, 1, 1},
         {2, 3, -1},
         1,
         {2, 3, -1},
         {1, 1, 1},
         {1, 1, 1},
         {0, 0, 0}},
        {"cell 2, top",
         2,
         P::Top,
         S::LocalScaleAndCellSize,
         {1, 1, 1},
         {0, 0, 0},
         0,
         {0, 1, 0},
         {2, 2, 2},
         {1, 1, 1},
         {0, -0.5f, 0}},
        {"cell 2, bottom",
         2,
         P::Bottom,
         S::LocalScaleAndCellSize,
         {1, 1, 1},
         {0, 0, 0},
         0,
         {0, -1, 0},
         {2, 2, 2},
         {1, 1, 1},
         {0, 0.5f, 0}},
        {"cell 2, level 3, top",
         2,
         P::Top,
         S::One,
         {1, 1, 1},
         {0, 3, 0},
         0,
         {0, 7, 0},
         {1, 1, 1},
         {2, 2, 2},
         {0, -1, 0}},
        {"cell 2, level 3, bottom",
         2,
         P::Bottom,
         S::One,
         {1, 1, 1},
         {0, 3, 0},
         0,
         {0, 5, 0},
         {1, 1, 1},
         {2, 2, 2},
         {0, 1, 0}},
        {"cell 2, level 3, centre",
         2,
         P::Center,
         S::One,
         {1, 1, 1},
         {0, 3, 0},
         0,
         {0, 6, 0},
         {1, 1, 1},
         {2, 2, 2},
         {0, 0, 0}},
        {"cell 0 is 0.001",
         0,
         P::Center,
         S::CellSize,
         {1, 1, 1},
         {5, 2, 0},
         0,
         {0.005f, 0.002f, 0},
         {0.001f, 0.001f, 0.001f},
         {1, 1, 1},
         {0, 0, 0}},
        {"pivot out of range",
         1,
         P(7),
         S::One,
         {1, 1, 1},
         {1, 1, 1},
         0,
         {1, 1, 1},
         {1, 1, 1},
         {1, 1, 1},
         {0, 0, 0}},
        {"one", 2, P::Center, S::One, {2, 1, 0.5f}, {0, 0, 0}, 0, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        {"local scale",
         2,
         P::Center,
         S::LocalScale,
         {2, 1, 0.5f},
         {0, 0, 0},
         0,
         {0, 0, 0},
         {2, 1, 0.5f},
         {1, 2, 4},
         {0, 0, 0}},
        {"cell size",
         2,
         P::Center,
         S::CellSize,
         {2, 1, 0.5f},
         {0, 0, 0},
         0,
         {0, 0, 0},
         {2, 2, 2},
         {1, 1, 1},
         {0, 0, 0}},
        {"local scale and cell size",
         2,
         P::Center,
         S::LocalScaleAndCellSize,
         {2, 1, 0.5f},
         {0, 0, 0},
         0,
         {0, 0, 0},
         {4, 2, 1},
         {0.5f, 1, 2},
         {0, 0, 0}},
        {"scale mode out of range",
         2,
         P::Center,
         S(9),
         {2, 1, 0.5f},
         {0, 0, 0},
         0,
         {0, 0, 0},
         {1, 1, 1},
         {2, 2, 2},
         {0, 0, 0}},
        {"a flat template",
         1,
         P::Center,
         S::LocalScale,
         {2, 0, 1},
         {0, 0, 0},
         0,
         {0, 0, 0},
         {2, 0, 1},
         {0.5f, 10000, 1},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so the unforced reload below finds no objects to reuse
        // and spawns the block under the case's settings.
        MapFixture f;
        f.palette->AddItem(f.Template("Stone", c.templateScale));
        f.Record(0, c.pos, 0, c.rot);
        f.renderer->SetCellSize(c.cell);
        f.renderer->SetTemplatePivot(c.pivot);
        f.renderer->SetTemplateScale(c.scale);
        f.renderer->ReloadAll(false);
        Transform* t = f.Block(0, 0);
        // Ends the test on a missing object, since the next lines dereference it.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->object().name(), "B0");
        ExpectNear(t->localPosition(), c.position);
        ExpectNear(t->localScale(), c.localScale);
        EXPECT_NEAR(t->localEuler().y, 90.0f * float(c.rot), 1e-3f);
        const auto* box = t->object().Find<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->queryOnly);
        // Sizes go up to 10000, where neighbouring floats are about 0.001 apart, so the default
        // tolerance would demand an exact match there.
        ExpectNear(box->size, c.colliderSize, 1e-3f);
        ExpectNear(box->center, c.colliderCentre, 1e-3f);
    }
}

TEST_F(RendererTest, ObjectsFollowTheMapOrderAndAreReusedByName) {
    palette->AddItem(Template("Grass"));
    palette->AddItem(Template("Stone"));
    // Entries 0 and 1 are taken, so "T0" to "T5" get the indices 2 to 7. The 5 used below is "T3",
    // and the 6 is "T4".
    for (int i = 0; i < 6; ++i)
        palette->AddItem(Template("T" + std::to_string(i)));
    Record(0, {0, 0, 0}, 5);
    Record(0, {1, 0, 0}, 0);
    Record(1, {2, 0, 0}, 1);
    renderer->ReloadAll(false);
    ASSERT_EQ(root->transform().childCount(), 2);
    EXPECT_EQ(renderer->GetLayerTF(0)->object().name(), "Layer 0");
    EXPECT_EQ(Block(0, 0)->object().name(), "B5");
    EXPECT_EQ(Block(0, 1)->object().name(), "B0");
    EXPECT_EQ(Block(1, 0)->object().name(), "B1");

    // Same index: the object survives; a new index: a new object with the new name.
    engine::Ref<SceneObject> kept(&Block(0, 0)->object());
    engine::Ref<SceneObject> replaced(&Block(0, 1)->object());
    (*map)(1, 0)->SetIndex(6);
    (*map)(1, 0)->SetX(7);
    renderer->ReloadAll(false);
    EXPECT_EQ(&Block(0, 0)->object(), kept.Get());
    EXPECT_FALSE(replaced);
    EXPECT_EQ(Block(0, 1)->object().name(), "B6");
    EXPECT_FLOAT_EQ(Block(0, 1)->localPosition().x, 7);

    // A new layer name and extra objects stay without a forced respawn; with one, all is rebuilt.
    (*map)[0]->LayerName = "Renamed";
    // With the extras the root has 2 + 1 = 3 children and the second layer 1 + 1 = 2. The forced
    // reload has to bring both numbers down by one again.
    engine.scene().CreateObject("Extra layer", &root->transform());
    engine.scene().CreateObject("Extra block", renderer->GetLayerTF(1));
    renderer->ReloadAll(false);
    EXPECT_EQ(renderer->GetLayerTF(0)->object().name(), "Layer 0");
    EXPECT_EQ(root->transform().childCount(), 3);
    EXPECT_EQ(renderer->GetLayerTF(1)->childCount(), 2);
    renderer->ReloadAll(true);
    EXPECT_EQ(renderer->GetLayerTF(0)->object().name(), "Renamed");
    EXPECT_EQ(root->transform().childCount(), 2);
    EXPECT_EQ(renderer->GetLayerTF(1)->childCount(), 1);
    EXPECT_FALSE(kept);
}

TEST_F(RendererTest, BlocksWithoutATemplateAreEmptyObjectsUntilAForcedRespawn) {
    palette->AddItem(nullptr);
    Record(0, {1, 0, 0}, 0);
    // The palette has a single entry, so 3 lies outside it, while the block before names an entry
    // that is there but empty. Both get an object without a shape.
    Record(0, {2, 0, 0}, 3);
    (*map)[0]->Blocks.push_back(nullptr);  // a missing record
    renderer->ReloadAll(false);
    EXPECT_EQ(Block(0, 0)->object().name(), "B0");
    EXPECT_EQ(Block(0, 1)->object().name(), "B3");
    // A missing record gets an object too, named with index -1 and put at the origin. This keeps
    // the places of objects and records in step for the blocks behind it.
    EXPECT_EQ(Block(0, 2)->object().name(), "B-1");
    ExpectNear(Block(0, 2)->localPosition(), {0, 0, 0});
    EXPECT_EQ(Block(0, 0)->object().components().size(), 1u);  // a transform and nothing else
    EXPECT_EQ(BoxColliders(Block(0, 0)->object()), 0);

    // The palette gains a template at 0: the empty object keeps its name until it is respawned.
    palette->SetItemTemplate(0, Template("Late"));
    renderer->ReloadAll(false);
    EXPECT_EQ(Block(0, 0)->object().Find<engine::render::ShapeRenderer>(), nullptr);
    renderer->ReloadAll(true);
    EXPECT_NE(Block(0, 0)->object().Find<engine::render::ShapeRenderer>(), nullptr);

    // A fallback stands in for entries without a template, under the block's own index.
    palette->SetFailback(Template("Fallback"));
    renderer->ReloadAll(true);
    EXPECT_EQ(Block(0, 1)->object().name(), "B3");
    EXPECT_NE(Block(0, 1)->object().Find<engine::render::ShapeRenderer>(), nullptr);
}

TEST_F(RendererTest, FlagsAndEditCollidersFollowTheModeAtSpawnTime) {
    SceneObject* withColliders = Template("Crate", {1, 1, 1});
    withColliders->AddComponent<engine::BoxCollider>();
    // The second collider sits on a child, so getting down to one collider means clearing the
    // whole tree and not just the block's own object.
    templates.CreateObject("Lid", &withColliders->transform())->AddComponent<engine::BoxCollider>();
    palette->AddItem(withColliders);
    Record(0, {0, 0, 0});
    Record(0, {1, 0, 0});

    renderer->ReloadAll(true);
    EXPECT_EQ(renderer->GetLayerTF(0)->object().editorFlags(), EditorFlags::NotEditable);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Block(0, i)->object().editorFlags(), EditorFlags::NotEditable);
        EXPECT_EQ(BoxColliders(Block(0, i)->object()), 1);  // the template's two give way to one
        EXPECT_NE(Block(0, i)->object().Find<engine::BoxCollider>(), nullptr);
    }

    renderer->SetMode(VimbleRendererMode::Release);
    // SetMode alone leaves the existing objects as they are; flags and colliders are decided when
    // an object is made.
    EXPECT_EQ(Block(0, 0)->object().editorFlags(), EditorFlags::NotEditable);  // nothing changes yet
    renderer->ReloadAll(true);
    EXPECT_EQ(renderer->GetLayerTF(0)->object().editorFlags(), EditorFlags::None);
    EXPECT_EQ(Block(0, 0)->object().editorFlags(), EditorFlags::None);
    EXPECT_EQ(BoxColliders(Block(0, 0)->object()), 2);  // the template's own, no edit collider

    EXPECT_EQ(VimbleRenderer::GetItemFlag(VimbleRendererMode::Develop), EditorFlags::NotEditable);
    EXPECT_EQ(VimbleRenderer::GetItemFlag(VimbleRendererMode::Release), EditorFlags::None);
    // A mode outside the enum gets no flag, the same as Release.
    EXPECT_EQ(VimbleRenderer::GetItemFlag(VimbleRendererMode(5)), EditorFlags::None);
}

TEST_F(RendererTest, SpecialBlocksAreCalledOnFreshCopiesInComponentOrder) {
    SceneObject* special = Template("Special");
    special->AddComponent<CountingBlock>()->tag = "first";
    auto* second = special->AddComponent<CountingBlock>();
    second->tag = "second";
    // Only the second component goes. The first stays on the block, so the block still counts as
    // special afterwards and one component is found on it.
    second->removeSelf = true;
    palette->AddItem(special);
    Record(0, {0, 0, 0}, 0);
    renderer->ReloadAll(false);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"first renderer block V0", "second renderer block V0"}));
    EXPECT_EQ(Block(0, 0)->object().name(), "V0");
    EXPECT_TRUE(VimbleRenderer::IsVblock(Block(0, 0)));
    EXPECT_EQ(Block(0, 0)->object().FindAll<CountingBlock>().size(), 1u);

    hookCalls.clear();
    renderer->ReloadAll(false);  // reused: no second call
    EXPECT_TRUE(hookCalls.empty());
    renderer->ReloadAll(true);
    // The forced respawn copies the template again. Only the copy's second component had removed
    // itself, so the new copy has both and two hooks run.
    EXPECT_EQ(hookCalls.size(), 2u);
}

TEST_F(RendererTest, EditingOperationsChangeDataAndObjectsTogether) {
    palette->AddItem(Template("Grass"));
    palette->AddItem(Template("Stone"));
    Record(0, {0, 0, 0});
    renderer->ReloadAll(false);

    // Values out of range are clamped and not wrapped: x 32768 becomes 32767, y -3 becomes 0, and
    // a turn of 9 becomes 3, where a remainder by 4 would give 1.
    VimbleBlock* added = renderer->AddBlock(0, 1, {32768, -3, 0}, 9);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Position(), Vector3Int(32767, 0, 0));
    EXPECT_EQ(added->RotZ(), 3);
    ASSERT_EQ((*map)[0]->BlockCount(), 2);
    EXPECT_EQ(Block(0, 1)->object().name(), "B1");
    // The edit collider is there at once; no reload has run since the block was added.
    EXPECT_EQ(BoxColliders(Block(0, 1)->object()), 1);

    renderer->AddLayer();
    ASSERT_EQ(map->LayerCount(), 2);
    EXPECT_EQ((*map)[1]->LayerName, "New Layer");
    EXPECT_EQ(renderer->GetLayerTF(1)->object().name(), "New Layer");

    // Respawn after the caller changed the record: a fresh object of the new template, same place.
    added->SetIndex(0);
    engine::Ref<SceneObject> before(&Block(0, 1)->object());
    renderer->RespawnBlock(0, 1, added);
    // Respawning makes a new object, so the reference to the old one is empty. The layer must
    // still have two children, with the new one at the old place.
    EXPECT_FALSE(before);
    EXPECT_EQ(Block(0, 1)->object().name(), "B0");
    EXPECT_EQ(renderer->GetLayerTF(0)->childCount(), 2);

    renderer->RemoveBlock(0, 5);  // names nothing
    renderer->RemoveBlock(3, 0);
    renderer->RemoveBlock(0, static_cast<const VimbleBlock*>(nullptr));
    EXPECT_EQ((*map)[0]->BlockCount(), 2);
    // The map owns the record and this call removes it, so added must not be used after this line.
    renderer->RemoveBlock(0, added);
    EXPECT_EQ((*map)[0]->BlockCount(), 1);
    EXPECT_EQ(renderer->GetLayerTF(0)->childCount(), 1);
    // The literal 0 is an int, so this picks the overload that takes a place and not the one that
    // takes a record.
    renderer->RemoveBlock(0, 0);
    EXPECT_EQ((*map)[0]->BlockCount(), 0);
    EXPECT_EQ(renderer->GetLayerTF(0)->childCount(), 0);
}

TEST_F(RendererTest, LayerVisibilityIsTheLayerObjectsActiveFlag) {
    palette->AddItem(Template("Grass"));
    Record(0, {0, 0, 0});
    renderer->ReloadAll(false);
    engine.scene().CreateObject("Extra layer", &root->transform());
    renderer->SetLayerVisible(1, false);  // an object but no layer: only the object changes
    EXPECT_FALSE(renderer->GetLayerVisible(1));
    EXPECT_TRUE((*map)[0]->Visible);
    renderer->SetLayerVisible(0, false);
    EXPECT_FALSE(renderer->GetLayerVisible(0));
    EXPECT_FALSE((*map)[0]->Visible);
    // A layer number without an object counts as not visible.
    EXPECT_FALSE(renderer->GetLayerVisible(7));
    renderer->ReloadAll(false);  // stays hidden: the layer's flag says so
    EXPECT_FALSE(renderer->GetLayerTF(0)->object().activeSelf());
}

TEST_F(RendererTest, NothingIsBuiltWithoutMapPaletteOrRunningScene) {
    palette->AddItem(Template("Grass"));
    // This block is for the stored renderer at the end, which uses the outer fixture's map and
    // palette; the cases fill fixtures of their own.
    Record(0, {0, 0, 0});
    struct Case {
        const char* what;
        std::function<void(MapFixture&)> setUp;
    };
    const Case cases[] = {
        {"no map", [](MapFixture& f) { f.renderer->SetMap(nullptr); }},
        {"no palette", [](MapFixture& f) { f.renderer->SetPalette(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture f;
        f.palette->AddItem(f.Template("Grass"));
        f.Record(0, {0, 0, 0});
        // Runs after the palette and the map are filled, so the one thing taken away is the only
        // reason left for an empty result.
        c.setUp(f);
        f.renderer->ReloadAll(true);
        EXPECT_EQ(f.root->transform().childCount(), 0);
        EXPECT_FALSE(f.renderer->Editable());
    }
    // A renderer on a stored template (a scene no engine runs) builds nothing either.
    SceneObject* stored = templates.CreateObject("Stored map");
    auto* storedRenderer = stored->AddComponent<VimbleRenderer>();
    storedRenderer->SetMap(map.get());
    storedRenderer->SetPalette(palette.get());
    // Editable asks for a map and a palette and not for a running scene, so it is true here
    // although the reload builds nothing.
    EXPECT_TRUE(storedRenderer->Editable());
    storedRenderer->ReloadAll(true);
    EXPECT_EQ(stored->transform().childCount(), 0);
}

TEST_F(RendererTest, LayersAreDrawnByStaticGroupsOnTheRenderersGrid) {
    palette->AddItem(Template("Grass"));
    Record(0, {0, 0, 0});
    Record(0, {0, 1, 0});
    renderer->SetCellSize(2);
    renderer->ReloadAll(false);
    auto* group = renderer->GetLayerTF(0)->object().Find<engine::render::StaticGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->gridCell, 2);
    EXPECT_EQ(group->renderers().size(), 2u);
    // The chunks are read only after this call, which gets them ready.
    group->Prepare();
    size_t faces = 0;
    for (const auto& c : group->chunks())
        for (const auto& s : c->faces)
            faces += s.count;
    // Two cubes have 2 * 6 = 12 faces, and each loses the one that touches the other: 12 - 2 = 10.
    EXPECT_EQ(faces, 10u);  // the two touching faces are left out
}

TEST_F(RendererTest, DestroyingAllChildrenTakesTheFirstChildAsManyTimesAsThereWereChildren) {
    // The random block's version is called on an instance, so one is made here; the other three
    // are called on their class.
    auto* random = engine.scene().CreateObject("Random")->AddComponent<RandomBlock>();
    struct Way {
        const char* what;
        std::function<void(Transform*)> destroy;
    };
    const Way ways[] = {
        {"renderer", [](Transform* t) { VimbleRenderer::DestroyAllChirldrenImmediate(t); }},
        {"generator", [](Transform* t) { VimbleGenerator::DestroyAllChildrenImmediate(t); }},
        {"adaptive block", [](Transform* t) { AdaptiveBlock::DestroyAllChirldrenImmediate(t); }},
        {"random block", [&](Transform* t) { random->DestroyAllChirldrenImmediate(t); }},
    };
    struct Case {
        const char* what;
        std::string maker;  // the child that makes "d" when it goes
        std::string left;   // the names of the children left, in order
    };
    // With three children the first one is destroyed three times. When b goes, d is added behind
    // c, so the third turn takes c and d stays. When c goes, d is added but the turns are used up.
    // A loop that ran until the list was empty would take d as well.
    const Case cases[] = {
        {"children only", "", ""},
        {"a child made while the second goes", "b", "d"},
        {"a child made while the last goes", "c", "d"},
    };
    for (const Way& way : ways)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            SceneObject* target = engine.scene().CreateObject("Target");
            // The empty maker of the first case matches none of the names, so no child is made
            // there.
            for (const char* name : {"a", "b", "c"})
                engine.scene()
                    .CreateObject(name, &target->transform())
                    ->AddComponent<NotesItsDestruction>()
                    ->makesAChild = c.maker == name;
            destroyed.clear();
            way.destroy(&target->transform());
            // The order shows that the first child is taken each time; starting from the end would
            // give "cba".
            EXPECT_EQ(destroyed, "abc");
            std::string left;
            for (Transform* child : target->transform().children())
                left += child->object().name();
            EXPECT_EQ(left, c.left);
            engine.scene().DestroyImmediate(target);
        }
}
