#pragma once
// A scene: the objects of one level or tool view, their frame callbacks and timed sequences.
// The engine owns the running scene and calls the Run* phases in the order Engine::Tick documents.
// A scene that is not running (still being loaded, or one holding templates) creates objects without
// calling any of their callbacks; Activate() wakes it.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/CloneContext.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Sequence.h"
#include "engine/core/SequenceScheduler.h"

namespace engine {

class Engine;

// A per-scene service with hooks into the frame (physics world, nav mesh, renderer state...).
class SceneSystem {
  public:
    virtual ~SceneSystem() = default;
    // Called in every physics step after the components' OnPhysicsUpdate.
    virtual void OnPhysicsStep(Scene&, float /*stepSeconds*/) {}
    // Called once when the scene starts running, after every object has been woken.
    virtual void OnSceneStarted(Scene&) {}
    // Called at the end of every frame, after deferred destruction.
    virtual void OnFrameEnd(Scene&) {}
};

class Scene {
  public:
    explicit Scene(Engine* engine, std::string name = "", int buildIndex = -1);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    Engine* engine() const { return engine_; }
    bool IsRunning() const { return running_; }
    // In edit mode only component types marked executeInEditMode receive callbacks.
    bool editMode = false;

    // Objects.
    SceneObject* CreateObject(std::string name = "Object", Transform* parent = nullptr);
    // Copies `original` (an object of any scene, a template included) with its whole subtree under
    // `parent` (scene root when null), keeping its local placement. Reflected fields are copied;
    // references into the copied tree point at the copy. The copy is woken when it lands active.
    SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
    // Marks an object or a component for destruction at the end of the frame.
    void Destroy(Object* target);
    // Destroys at once: OnDisabled and OnDestroyed are called and the object is gone when this returns.
    void DestroyImmediate(Object* target);
    // The same for a target whose kind is known, without asking the target's type.
    void DestroyImmediate(SceneObject* target);
    void DestroyImmediate(Component* target);

    const std::vector<Transform*>& rootObjects() const { return roots_; }
    size_t objectCount() const { return store_.size(); }
    // First object (depth-first over the roots) with the name, or a '/'-separated path from a root.
    SceneObject* Find(std::string_view nameOrPath) const;
    template <class T>
    T* FindComponent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const;

    // Systems.
    template <class T, class... Args>
    T& AddSystem(Args&&... args);
    template <class T>
    T* GetSystem() const;

    // Lifecycle, called by the engine.
    void Activate();  // wakes every active object, starts running
    void Unload();    // destroys every object (with callbacks), then the systems

    void RunStarts();
    void RunPhysicsStep(float stepSeconds);
    void RunFrameCallbacks(FrameCallback which);
    void RunDueSequences();
    void RunEndOfFrameSequences();
    void RunDestroyQueue();
    void RunFrameEnd();

    // Sequences (use Component::StartSequence and friends).
    SequenceHandle StartSequence(Component& owner, Sequence seq, bool isDelayedCall);
    void StopSequence(Component& owner, SequenceHandle handle);
    void StopAllSequences(Component& owner, bool includeDelayedCalls);
    size_t RunningSequenceCount() const;
    // Number of live components in a frame callback list (for tests and benchmarks).
    size_t LiveCount(FrameCallback which) const;

  private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    void PropagateActive(SceneObject& obj);
    // The object became active: OnCreated the first time, then enabled if the component is.
    void ActivateComponent(Component& c);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    bool Dispatchable(const Component& c) const;
    void DestroyTrees(std::span<SceneObject* const> roots);
    void DestroyComponentNow(Component& c);
    void Collect(SceneObject& obj, std::vector<SceneObject*>& out) const;
    void CompactList(FrameCallback which);
    SceneObject* CloneTree(const SceneObject& original, Transform* parent, CloneContext& ctx,
                           std::vector<std::pair<const Component*, Component*>>& pairs);
    template <class Visit>
    void VisitHierarchy(bool includeInactive, Visit&& visit) const;

    Engine* engine_;
    std::string name_;
    int buildIndex_;
    bool running_ = false;
    bool unloading_ = false;

    std::vector<std::unique_ptr<SceneObject>> store_;
    std::vector<Transform*> roots_;
    std::vector<std::unique_ptr<SceneSystem>> systems_;

    struct CallbackList {
        std::vector<Component*> items;
        size_t holes = 0;
        int iterating = 0;
    };
    CallbackList lists_[kFrameCallbackCount];
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Ref<Object>> destroyQueue_;

    SequenceScheduler sequences_;

    // Working lists kept between calls, so that copying a small tree or switching an object on
    // allocates nothing once they have grown. PropagateActive uses its lists as stacks: a call that
    // re-enters it (from a component's callback) works above the entries of the call it is in.
    CloneContext cloneContext_;
    std::vector<std::pair<const Component*, Component*>> clonePairs_;
    bool cloning_ = false;
    std::vector<Ref<Component>> propagateComponents_;
    std::vector<Ref<SceneObject>> propagateChildren_;
    // The objects DestroyTrees ends, used as a stack in the same way: a callback that destroys more
    // works above the entries of the call it is in.
    std::vector<SceneObject*> dying_;
};

// --- templates -------------------------------------------------------------------------------

template <class Visit>
void Scene::VisitHierarchy(bool includeInactive, Visit&& visit) const {
    std::vector<const Transform*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        const SceneObject& o = t->object();
        if (o.IsBeingDestroyed()) continue;
        if (!includeInactive && !o.activeInHierarchy() && running_) continue;
        if (!includeInactive && !o.activeSelf()) continue;
        if (visit(o)) return;
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
            stack.push_back(*it);
    }
}

template <class T>
T* Scene::FindComponent(bool includeInactive) const {
    T* found = nullptr;
    VisitHierarchy(includeInactive, [&](const SceneObject& o) {
        found = o.Find<T>();
        return found != nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> Scene::FindComponents(bool includeInactive) const {
    std::vector<T*> out;
    VisitHierarchy(includeInactive, [&](const SceneObject& o) {
        for (T* c : o.FindAll<T>())
            out.push_back(c);
        return false;
    });
    return out;
}

template <class T, class... Args>
T& Scene::AddSystem(Args&&... args) {
    systems_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return static_cast<T&>(*systems_.back());
}

template <class T>
T* Scene::GetSystem() const {
    for (const auto& s : systems_)
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
}

}  // namespace engine
