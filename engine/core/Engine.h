#pragma once
// The engine: time, the scene list, the running scene and the frame loop.
//
// One frame (Tick), in this order:
//   0. frame-start hooks (they may replace the frame's times)
//   1. time advances (scaled by timeScale, clamped to maxFrameSeconds)
//   2. pending OnStart calls
//   3. as many physics steps as the accumulated scaled time calls for; each: OnPhysicsUpdate callbacks,
//      then the scene systems (simulation, trigger and collision callbacks)
//   4. pending OnStart calls of components that came alive during the physics steps
//   5. OnFrame callbacks
//   6. timed sequences that are due (next frame, scaled seconds, real seconds)
//   7. OnLateFrame callbacks
//   8. drawing (render hooks)
//   9. OnGui callbacks, then GUI hooks
//  10. end-of-frame sequences
//  11. deferred destruction
//  12. a requested scene change: the old scene is unloaded, the new one loaded and woken

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

class Engine {
  public:
    // Builds scene `index` of the scene list into a fresh, not yet running scene. Throws on errors.
    using SceneLoader = std::function<std::unique_ptr<Scene>(Engine&, int index)>;
    using Hook = std::function<void(Scene&)>;
    // Whether a freshly built scene may replace the running one, asked before anything in it wakes:
    // empty to let it, otherwise why not.
    using SceneCheck = std::function<std::string(const Scene&)>;
    // The times one Tick was given: the frame time and the real time that passed.
    struct FrameTimes {
        float frameSeconds = 0;
        float realSeconds = 0;
    };
    using FrameStartHook = std::function<void(FrameTimes&)>;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that is ticking or was made last; Time and Destroy read it.
    static Engine* Current();
    void MakeCurrent();

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    Scene& scene() { return *scene_; }
    const Scene& scene() const { return *scene_; }

    // The scene list and how a scene is built from it.
    void SetSceneLoader(SceneLoader loader, int sceneCount);
    int sceneCount() const { return sceneCount_; }
    // Requests scene `index`; the change happens at the end of the frame. An index outside the list is
    // logged as an error and ignored. The last request of a frame wins. A scene that `check` refuses
    // is not opened: the reason is logged as an error and kept in lastSceneError, and the running
    // scene stays.
    void LoadScene(int index, SceneCheck check = {});
    std::optional<int> PendingSceneIndex() const { return pendingScene_; }
    // Replaces the running scene at once (the runner uses this to open the first scene).
    void LoadSceneNow(int index, SceneCheck check = {});
    // Replaces the running scene with a scene built by the caller (tests); the scene is woken.
    Scene& SetScene(std::unique_ptr<Scene> scene);

    // One frame; `realSeconds` is the real time that passed (defaults to the frame time).
    void Tick(float frameSeconds, std::optional<float> realSeconds = std::nullopt);
    void TickFrames(int frames, float frameSeconds);
    // True from the start to the end of Tick, so that whoever sees a change from outside the frame
    // (input, a recorder) can tell whether it happened during a frame or between two.
    bool ticking() const { return ticking_; }

    // Hooks called first in every Tick, before time advances, in the order they were added; each
    // may change the frame's times (a replay hands back the recorded ones). Add returns an id for
    // Remove.
    uint64_t AddFrameStartHook(FrameStartHook hook);
    void RemoveFrameStartHook(uint64_t id);

    std::vector<Hook> renderHooks;
    std::vector<Hook> guiHooks;
    // Called after a new scene was loaded and woken.
    std::vector<Hook> sceneLoadedHooks;

    // Set when a scene failed to load; the old scene then keeps running.
    std::string lastSceneError;

  private:
    void ReplaceScene(std::unique_ptr<Scene> next);

    TimeState time_;
    std::unique_ptr<Scene> scene_;
    SceneLoader loader_;
    int sceneCount_ = 0;
    std::optional<int> pendingScene_;
    SceneCheck pendingCheck_;
    std::vector<std::pair<uint64_t, FrameStartHook>> frameStartHooks_;
    uint64_t nextHookId_ = 0;
    bool ticking_ = false;
};

// Destroys through the scene that owns the target.
void Destroy(Object* target);
void DestroyImmediate(Object* target);

}  // namespace engine
