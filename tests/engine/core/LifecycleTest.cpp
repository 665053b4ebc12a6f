/*
 * Checks when the engine calls component callbacks, by comparing a journal of calls with an
 * expected list or by counting frame updates. The fixture gives each test an engine of its own,
 * while the journal is shared by the whole process and has to be cleared before use. The tests
 * build objects in a scene, drive the engine with Tick or TickFrames, and clear the journal again
 * where only the calls of the next step matter.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"

using namespace engine;
using testing_support::Counter;
using testing_support::Inert;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { Journal().clear(); }
    Engine engine;
    Scene& scene() { return engine.scene(); }
    // On an active object the component wakes inside AddComponent, so its first callbacks are
    // journaled under "r"; on an inactive one the tag is in place before it wakes.
    Recorder* AddRecorder(SceneObject* o, const std::string& tag) {
        auto* r = o->AddComponent<Recorder>();
        r->tag = tag;
        return r;
    }
};

// Records the journal from inside a callback of another component, to see what came first.
class Instantiator : public Component {
  public:
    Ref<SceneObject> prototype;
    Ref<SceneObject> made;
    void OnFrame() {
        // Without this a new copy would be made every frame.
        if (made) return;
        made = scene().Instantiate(*prototype);
        Journal().push_back("after Instantiate");
    }
};

}  // namespace

TEST_F(LifecycleTest, OneFrameRunsThePhasesInOrder) {
    auto* obj = scene().CreateObject("a");
    // Tag is set after AddComponent, so the OnCreated and OnEnabled of "r" are journaled under the default.
    AddRecorder(obj, "a");
    Journal().clear();
    engine.time().stepSeconds = 0.02f;
    engine.Tick(0.02f);
    const std::vector<std::string> expected = {"a.OnStart", "a.OnPhysicsUpdate", "a.OnFrame", "a.OnLateFrame",
                                               "a.OnGui"};
    EXPECT_EQ(Journal(), expected);
    Journal().clear();
    engine.Tick(0.04f);  // two physics steps, no second Start
    const std::vector<std::string> second = {"a.OnPhysicsUpdate", "a.OnPhysicsUpdate", "a.OnFrame",
                                             "a.OnLateFrame", "a.OnGui"};
    EXPECT_EQ(Journal(), second);
}

TEST_F(LifecycleTest, InstantiationWakesAtOnceAndStartsBeforeTheFirstUpdate) {
    // A template lives in a scene that never runs: its components are not woken there.
    Scene store(nullptr, "templates");
    SceneObject* proto = store.CreateObject("proto");
    SceneObject* child = store.CreateObject("child", &proto->transform());
    // The child gets its component first, yet the root must wake first: the order follows the
    // hierarchy, not the order of adding.
    child->AddComponent<Recorder>()->tag = "child";
    proto->AddComponent<Recorder>()->tag = "root";
    EXPECT_TRUE(Journal().empty());

    auto* spawner = scene().CreateObject("spawner")->AddComponent<Instantiator>();
    spawner->prototype = proto;
    engine.Tick(0.01f);
    // Woken top-down inside Instantiate; nothing else happens until the next frame.
    const std::vector<std::string> woken = {"root.OnCreated", "root.OnEnabled", "child.OnCreated",
                                            "child.OnEnabled", "after Instantiate"};
    EXPECT_EQ(Journal(), woken);
    Journal().clear();
    engine.Tick(0.01f);  // 0.02 s accumulated: one physics step
    // Each phase runs through root and child before the next phase starts.
    const std::vector<std::string> next = {
        "root.OnStart", "child.OnStart", "root.OnPhysicsUpdate", "child.OnPhysicsUpdate",
        "root.OnFrame", "child.OnFrame", "root.OnLateFrame",     "child.OnLateFrame",
        "root.OnGui",   "child.OnGui"};
    EXPECT_EQ(Journal(), next);
}

TEST_F(LifecycleTest, SwitchingOffPausesFrameWorkAndSwitchingOnResumesIt) {
    auto* parent = scene().CreateObject("parent");
    auto* child = scene().CreateObject("child", &parent->transform());
    auto* counter = child->AddComponent<Counter>();
    engine.Tick(0.01f);
    EXPECT_EQ(counter->updates, 1);
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own flag is untouched, so switching the parent on is enough to bring it back.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(counter->IsLive());
    engine.TickFrames(3, 0.01f);
    EXPECT_EQ(counter->updates, 1);
    parent->SetActive(true);
    engine.TickFrames(2, 0.01f);
    // One update before the pause plus two after it; the three frames in between add nothing.
    EXPECT_EQ(counter->updates, 3);
    counter->SetEnabled(false);
    engine.Tick(0.01f);
    EXPECT_EQ(counter->updates, 3);
}

TEST_F(LifecycleTest, EnableAndDisableCallbacksFollowTheFlags) {
    auto* obj = scene().CreateObject("o");
    auto* r = AddRecorder(obj, "x");
    Journal().clear();
    r->SetEnabled(false);
    r->SetEnabled(false);  // no second call
    // The component is already disabled, so switching its object off calls nothing.
    obj->SetActive(false);
    r->SetEnabled(true);  // object is off: no OnEnabled yet
    // Only now are both flags on, which brings the single OnEnabled.
    obj->SetActive(true);
    const std::vector<std::string> expected = {"x.OnDisabled", "x.OnEnabled"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(LifecycleTest, ObjectsMadeInactiveAreWokenWhenFirstSwitchedOn) {
    auto* obj = scene().CreateObject("o");
    // Must come before the component is added, or it would wake at once under its default tag.
    obj->SetActive(false);
    AddRecorder(obj, "late");
    EXPECT_TRUE(Journal().empty());
    obj->SetActive(true);
    const std::vector<std::string> expected = {"late.OnCreated", "late.OnEnabled"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(LifecycleTest, OnlyComponentsWithAFrameUpdateAreListed) {
    for (int i = 0; i < 50; ++i)
        scene().CreateObject("inert")->AddComponent<Inert>();
    for (int i = 0; i < 5; ++i)
        scene().CreateObject("counter")->AddComponent<Counter>();
    // Components are counted per phase: the 50 without callbacks add nothing here, and the 5
    // counters show up under kFrame alone.
    EXPECT_EQ(scene().LiveCount(kFrame), 5u);
    EXPECT_EQ(scene().LiveCount(kPhysicsUpdate), 0u);
    EXPECT_EQ(scene().LiveCount(kLateFrame), 0u);
}

TEST_F(LifecycleTest, EditModeCallsOnlyComponentsThatRunInTheEditor) {
    struct EditorTool : Component {
        int updates = 0;
        void OnFrame() { ++updates; }
    };
    // The flag is set on the type, not on an instance; EditorTool is local to this test, so other
    // tests are not affected.
    ComponentType::Of<EditorTool>().executeInEditMode = true;
    auto editScene = std::make_unique<Scene>(&engine, "edit");
    editScene->editMode = true;
    auto* tool = editScene->CreateObject("tool")->AddComponent<EditorTool>();
    auto* counter = editScene->CreateObject("game")->AddComponent<Counter>();
    // Only the owning pointer moves, so tool and counter still point into the same scene.
    engine.SetScene(std::move(editScene));
    engine.TickFrames(2, 0.01f);
    EXPECT_EQ(tool->updates, 2);
    EXPECT_EQ(counter->updates, 0);
}
