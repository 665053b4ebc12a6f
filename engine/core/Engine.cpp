/*
 * Drives one running scene frame by frame and swaps it for another. Tick feeds the shared time
 * state and then runs the scene's starts, physics steps, callbacks and hooks; a scene requested
 * through LoadScene is opened only after all of them. LoadSceneNow and SetScene both end in
 * ReplaceScene. A process-wide pointer names the current engine.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {
Engine*& CurrentEngine() {
    static Engine* engine = nullptr;
    return engine;
}
}  // namespace

Engine::Engine() : scene_(std::make_unique<Scene>(this, "Empty")) {
    MakeCurrent();
    scene_->Activate();
}

// Teardown runs with this engine current, so code in the dying scene that asks for Current()
// reaches its own engine. Another engine that was current before is not restored.
Engine::~Engine() {
    MakeCurrent();
    scene_.reset();
    if (CurrentEngine() == this) CurrentEngine() = nullptr;
}

Engine* Engine::Current() {
    return CurrentEngine();
}
void Engine::MakeCurrent() {
    CurrentEngine() = this;
}

void Engine::SetSceneLoader(SceneLoader loader, int sceneCount) {
    loader_ = std::move(loader);
    sceneCount_ = sceneCount;
}

// Only records the request. With 3 scenes, index 3 is logged and leaves an earlier request for
// scene 1 pending.
void Engine::LoadScene(int index, SceneCheck check) {
    if (index < 0 || index >= sceneCount_) {
        Log::Error("Scene " + std::to_string(index) + " is not in the scene list (it has " +
                   std::to_string(sceneCount_) + " scenes)");
        return;
    }
    pendingScene_ = index;
    pendingCheck_ = std::move(check);
}

// `next` must not be null. The old scene is unloaded while scene_ still holds it, and freed by the
// assignment.
void Engine::ReplaceScene(std::unique_ptr<Scene> next) {
    MakeCurrent();
    scene_->Unload();
    scene_ = std::move(next);
    scene_->Activate();
    for (auto& hook : sceneLoadedHooks)
        hook(*scene_);
}

void Engine::LoadSceneNow(int index, SceneCheck check) {
    // Cleared first, so a request made while the new scene is built or woken survives until the
    // end of a later frame.
    pendingScene_.reset();
    pendingCheck_ = nullptr;
    if (index < 0 || index >= sceneCount_ || !loader_) {
        lastSceneError = "Scene " + std::to_string(index) + " is not in the scene list";
        Log::Error(lastSceneError);
        return;
    }
    std::unique_ptr<Scene> next;
    try {
        next = loader_(*this, index);
    } catch (const std::exception& e) {
        lastSceneError = e.what();
        Log::Error(std::string("Scene ") + std::to_string(index) + " failed to load: " + e.what());
        return;
    }
    // An empty check accepts the scene. A refused one is freed on return without having been
    // activated.
    if (std::string refused = check ? check(*next) : std::string(); !refused.empty()) {
        lastSceneError = refused;
        Log::Error("Scene " + std::to_string(index) + " is not opened: " + refused);
        return;
    }
    lastSceneError.clear();
    ReplaceScene(std::move(next));
}

Scene& Engine::SetScene(std::unique_ptr<Scene> scene) {
    ReplaceScene(std::move(scene));
    return *scene_;
}

// Ids start at 1 and are not reused after a removal.
uint64_t Engine::AddFrameStartHook(FrameStartHook hook) {
    frameStartHooks_.emplace_back(++nextHookId_, std::move(hook));
    return nextHookId_;
}

void Engine::RemoveFrameStartHook(uint64_t id) {
    std::erase_if(frameStartHooks_, [id](const auto& entry) { return entry.first == id; });
}

void Engine::Tick(float frameSeconds, std::optional<float> realSeconds) {
    MakeCurrent();
    // The destructor resets the flag even when a callback throws.
    struct Ticking {
        bool& flag;
        explicit Ticking(bool& f) : flag(f) { flag = true; }
        ~Ticking() { flag = false; }
    } ticking(ticking_);
    FrameTimes times{frameSeconds, realSeconds.value_or(frameSeconds)};
    for (size_t i = 0; i < frameStartHooks_.size(); ++i)
        frameStartHooks_[i].second(times);
    TimeState& t = time_;
    frameSeconds = std::max(times.frameSeconds, 0.0f);
    t.unscaledFrameSeconds = frameSeconds;
    t.timeScale = std::max(t.timeScale, 0.0f);
    // The clamp comes before the scale: 0.5 s with a maximum of 0.1 and timeScale 2 advances time
    // by 0.2, while unscaledTime gains the full 0.5.
    t.frameSeconds = std::min(frameSeconds, t.maxFrameSeconds) * t.timeScale;
    t.time += t.frameSeconds;
    t.unscaledTime += frameSeconds;
    t.realSeconds += times.realSeconds;
    ++t.frameCount;

    // This reference must last the whole frame, so callbacks should use LoadScene rather than
    // replace the scene at once.
    Scene& s = *scene_;
    s.RunStarts();
    // A step length of 0 turns physics off. With a step of 0.02, a frame of 0.05 runs two steps
    // and carries 0.01 over.
    if (t.stepSeconds > 0) {
        t.fixedAccumulator += t.frameSeconds;
        // A small tolerance so that a frame time equal to the step length gives exactly one step.
        while (t.fixedAccumulator + 1e-7 >= t.stepSeconds) {
            t.fixedAccumulator -= t.stepSeconds;
            t.fixedTime += t.stepSeconds;
            t.inFixedStep = true;
            s.RunStarts();
            s.RunPhysicsStep(t.stepSeconds);
            t.inFixedStep = false;
        }
        // The tolerance can take a step slightly early; the tiny negative rest is dropped.
        if (t.fixedAccumulator < 0) t.fixedAccumulator = 0;
    }
    s.RunStarts();
    s.RunFrameCallbacks(kFrame);
    s.RunDueSequences();
    s.RunFrameCallbacks(kLateFrame);
    for (auto& hook : renderHooks)
        hook(s);
    s.RunFrameCallbacks(kGui);
    for (auto& hook : guiHooks)
        hook(s);
    s.RunEndOfFrameSequences();
    s.RunDestroyQueue();
    s.RunFrameEnd();
    if (pendingScene_) LoadSceneNow(*pendingScene_, std::move(pendingCheck_));
}

void Engine::TickFrames(int frames, float frameSeconds) {
    for (int i = 0; i < frames; ++i)
        Tick(frameSeconds);
}

// An object that is neither a SceneObject nor a Component is ignored.
void Destroy(Object* target) {
    if (!target) return;
    if (auto* o = dynamic_cast<SceneObject*>(target)) return o->scene().Destroy(target);
    if (auto* c = dynamic_cast<Component*>(target)) return c->scene().Destroy(target);
}

void DestroyImmediate(Object* target) {
    if (!target) return;
    if (auto* o = dynamic_cast<SceneObject*>(target)) return o->scene().DestroyImmediate(target);
    if (auto* c = dynamic_cast<Component*>(target)) return c->scene().DestroyImmediate(target);
}

}  // namespace engine
