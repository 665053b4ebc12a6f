/*
 * Checks when destroyed objects and components vanish, what happens to references to them, and
 * which callbacks run in which order. Destroy queues its target until the end of the frame, so
 * those tests call engine.Tick to reach the sweep, while DestroyImmediate takes effect within the
 * call. Callbacks are observed through the Recorder components' shared journal, which tests empty
 * once the start-up entries are in it. The last test covers how references are redirected when a
 * tree is copied.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

class DestroyTest : public ::testing::Test {
  protected:
    // The journal is shared by the tests of the process, so entries from an earlier test would
    // otherwise be counted in this one.
    void SetUp() override { Journal().clear(); }
    Engine engine;
    Scene& scene() { return engine.scene(); }
    // Without a parent the object becomes a root. The tag is the part before the dot in journal
    // entries, as in "p.OnDisabled".
    SceneObject* Make(const std::string& name, SceneObject* parent = nullptr) {
        auto* o = scene().CreateObject(name, parent ? &parent->transform() : nullptr);
        o->AddComponent<Recorder>()->tag = name;
        return o;
    }
};

// Destroys another object from its own frame update.
class Killer : public Component {
  public:
    Ref<SceneObject> victim;
    bool immediate = false;
    bool sawVictimAfter = false;
    void OnFrame() {
        // The reference is emptied at the end of the update, so a killer acts once and later
        // frames do nothing.
        if (!victim) return;
        if (immediate)
            scene().DestroyImmediate(victim);
        else
            scene().Destroy(victim);
        // Must be read before the next line empties the reference by hand. After Destroy the
        // victim still counts as present; after DestroyImmediate it is already gone.
        sawVictimAfter = static_cast<bool>(victim);
        victim = nullptr;
    }
};

}  // namespace

TEST_F(DestroyTest, DeferredAndImmediateDifferInWhenReferencesEmpty) {
    struct Case {
        bool immediate;
        bool visibleRightAfter;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.immediate ? "DestroyImmediate" : "Destroy");
        SceneObject* victim = Make("victim");
        Ref<SceneObject> ref = victim;
        Ref<Recorder> comp = victim->Find<Recorder>();
        auto* killer = scene().CreateObject("killer")->AddComponent<Killer>();
        killer->victim = victim;
        killer->immediate = c.immediate;
        // One tick covers both halves: the killer's OnFrame, then the sweep of what it queued.
        engine.Tick(0.01f);
        EXPECT_EQ(killer->sawVictimAfter, c.visibleRightAfter);
        EXPECT_FALSE(ref);  // by the end of the frame both are gone
        EXPECT_FALSE(comp);
        EXPECT_EQ(comp.Get(), nullptr);
        // A reference emptied by destruction can still be told from one that was never assigned.
        EXPECT_TRUE(ref.WasSet());
        scene().DestroyImmediate(&killer->object());
    }
}

TEST_F(DestroyTest, ChildrenGoWithTheirParentAndCallbacksRunDisableThenDestroy) {
    SceneObject* parent = Make("p");
    SceneObject* child = Make("c", parent);
    SceneObject* grandchild = Make("g", child);
    Ref<SceneObject> g = grandchild;
    // A frame is run first so that start-up entries are in the journal before it is cleared,
    // leaving just the destruction to compare.
    engine.Tick(0.01f);
    Journal().clear();
    const size_t before = scene().objectCount();
    scene().DestroyImmediate(parent);
    EXPECT_FALSE(g);
    EXPECT_EQ(scene().objectCount(), before - 3);
    EXPECT_TRUE(scene().rootObjects().empty());
    // Disabling goes from the parent down and destroying from the deepest child up, so an object's
    // OnDestroyed runs after those of its children. Disabling is complete for the whole tree
    // before the first OnDestroyed.
    const std::vector<std::string> expected = {"p.OnDisabled",  "c.OnDisabled",  "g.OnDisabled",
                                               "g.OnDestroyed", "c.OnDestroyed", "p.OnDestroyed"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(DestroyTest, DestroyingAChildLeavesItsSiblingsInOrder) {
    SceneObject* parent = scene().CreateObject("p");
    std::vector<SceneObject*> kids;
    for (int i = 0; i < 4; ++i)
        kids.push_back(scene().CreateObject("k" + std::to_string(i), &parent->transform()));
    scene().Destroy(kids[1]);
    EXPECT_EQ(parent->transform().childCount(), 4);  // still there until the end of the frame
    engine.Tick(0.01f);
    ASSERT_EQ(parent->transform().childCount(), 3);
    EXPECT_EQ(parent->transform().GetChild(0)->object().name(), "k0");
    EXPECT_EQ(parent->transform().GetChild(1)->object().name(), "k2");
    // With k1 gone, k3 moves from index 3 to 2: the sibling indices close up behind a removed
    // child.
    EXPECT_EQ(kids[3]->transform().siblingIndex(), 2);
}

TEST_F(DestroyTest, DestroyingAComponentKeepsTheObject) {
    SceneObject* o = Make("o");
    Ref<Recorder> r = o->Find<Recorder>();
    engine.Tick(0.01f);
    Journal().clear();
    scene().Destroy(r.Get());
    EXPECT_TRUE(r);
    engine.Tick(0.01f);
    EXPECT_FALSE(r);
    EXPECT_EQ(o->Find<Recorder>(), nullptr);
    EXPECT_EQ(o->components().size(), 1u);  // the transform
    const std::vector<std::string> tail = {"o.OnDisabled", "o.OnDestroyed"};
    // Guards the end() - 2 below, which would point before the start of a shorter journal. Only
    // the last two entries are compared, since the second frame may record others before the
    // sweep.
    ASSERT_GE(Journal().size(), 2u);
    EXPECT_EQ(std::vector<std::string>(Journal().end() - 2, Journal().end()), tail);
}

TEST_F(DestroyTest, NeverWokenComponentsGetNoDestroyCallback) {
    SceneObject* o = scene().CreateObject("off");
    // Switched off before the component is added, so the Recorder is never woken; a component
    // without a start gets no OnDisabled or OnDestroyed either.
    o->SetActive(false);
    o->AddComponent<Recorder>()->tag = "off";
    scene().DestroyImmediate(o);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(DestroyTest, DestroyTwiceAndDestroyDuringDestroyAreHarmless) {
    struct Chain : Component {
        Ref<SceneObject> other;
        void OnDestroyed() {
            // Queues more work while the sweep is running. Destroying a queues b from here, so the
            // sweep must go on until nothing is left rather than stop at the entries it began
            // with.
            if (other) scene().Destroy(other);
        }
    };
    SceneObject* a = scene().CreateObject("a");
    SceneObject* b = scene().CreateObject("b");
    a->AddComponent<Chain>()->other = b;
    Ref<SceneObject> rb = b;
    scene().Destroy(a);
    scene().Destroy(a);
    engine.Tick(0.01f);
    EXPECT_FALSE(rb);  // queued from OnDestroyed, still swept in the same frame
    EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(DestroyTest, InstantiatedCopiesPointAtThemselves) {
    // Holds one reference for each case of copying: to a child inside the copied tree, to an
    // object outside it, and to the component itself.
    struct Holder : Component {
        Ref<Transform> inner;
        Ref<SceneObject> outside;
        Ref<Holder> self;
        static void Reflect(TypeBuilder& b) {
            b.Field("inner", &Holder::inner).Field("outside", &Holder::outside).Field("self", &Holder::self);
        }
    };
    SceneObject* outside = scene().CreateObject("outside");
    SceneObject* root = scene().CreateObject("root");
    SceneObject* child = scene().CreateObject("child", &root->transform());
    auto* h = root->AddComponent<Holder>();
    h->inner = &child->transform();
    h->outside = outside;
    h->self = h;
    SceneObject* parent = scene().CreateObject("parent");
    parent->transform().SetLocalPosition({5, 0, 0});
    root->transform().SetLocalPosition({1, 2, 3});
    SceneObject* copy = scene().Instantiate(*root, &parent->transform());
    auto* hc = copy->Find<Holder>();
    ASSERT_NE(hc, nullptr);
    // References into the copied tree are redirected to the matching part of the copy, while the
    // one leading outside keeps its target. Without this, changing the copy through its references
    // would change the original.
    EXPECT_EQ(hc->inner.Get(), copy->transform().GetChild(0));
    EXPECT_EQ(hc->outside.Get(), outside);
    EXPECT_EQ(hc->self.Get(), hc);
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    EXPECT_EQ(copy->transform().localPosition(), Vector3(1, 2, 3));  // local placement kept
    // The parent sits at (5, 0, 0) with no rotation or scale set, so the local (1, 2, 3) ends up
    // at (6, 2, 3) in the world.
    EXPECT_TRUE(math::Equal(copy->transform().position(), Vector3(6, 2, 3)));
}
