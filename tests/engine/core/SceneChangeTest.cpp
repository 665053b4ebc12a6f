#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;

namespace {
// Asks for another scene from its first frame update.
class Switcher : public Component {
  public:
    int target = 1;
    bool loadedSeen = false;
    void OnFrame() {
        Journal().push_back("switch requested");
        scene().engine()->LoadScene(target);
    }
    void OnDestroyed() { Journal().push_back("switcher destroyed"); }
};

// Builds scene n with one recorder tagged "sceneN" (and a switcher in scene 0).
std::unique_ptr<Scene> MakeScene(Engine& e, int index) {
    auto s = std::make_unique<Scene>(&e, "scene" + std::to_string(index), index);
    auto* o = s->CreateObject("o");
    o->AddComponent<Recorder>()->tag = "scene" + std::to_string(index);
    if (index == 0) o->AddComponent<Switcher>();
    return s;
}
}  // namespace

TEST(SceneChange, HappensAtTheEndOfTheFrameAndReplacesTheScene) {
    Journal().clear();
    Engine engine;
    engine.SetSceneLoader(MakeScene, 2);
    engine.LoadSceneNow(0);
    EXPECT_EQ(engine.scene().buildIndex(), 0);
    Ref<SceneObject> old = engine.scene().Find("o");
    Journal().clear();
    engine.Tick(0.01f);
    EXPECT_EQ(engine.scene().buildIndex(), 1);
    EXPECT_FALSE(old);
    // The old scene finishes its frame, is unloaded, then the new one wakes. Tags were set before the
    // scenes ran, so every callback reads its scene's tag.
    const std::vector<std::string> expected = {
        "scene0.OnStart",   "scene0.OnFrame",    "switch requested",   "scene0.OnLateFrame",
        "scene0.OnGui",     "scene0.OnDisabled", "scene0.OnDestroyed", "switcher destroyed",
        "scene1.OnCreated", "scene1.OnEnabled"};
    EXPECT_EQ(Journal(), expected);
}

TEST(SceneChange, AnIndexOutsideTheListIsRefusedAndAFailingLoadKeepsTheScene) {
    Engine engine;
    int calls = 0;
    engine.SetSceneLoader(
        [&](Engine& e, int index) -> std::unique_ptr<Scene> {
            ++calls;
            if (index == 1) throw std::runtime_error("broken file");
            return std::make_unique<Scene>(&e, "ok", index);
        },
        2);
    engine.LoadSceneNow(0);
    LogCapture log;
    engine.LoadScene(7);
    EXPECT_FALSE(engine.PendingSceneIndex());
    EXPECT_TRUE(log.Contains("not in the scene list"));
    engine.LoadScene(1);
    engine.Tick(0.01f);
    EXPECT_EQ(engine.scene().buildIndex(), 0);
    EXPECT_TRUE(log.Contains("broken file"));
    EXPECT_EQ(calls, 2);
}
