#pragma once
// Components: behaviour attached to a scene object.
//
// A component type derives from Component and defines any of these public members, which the scene
// calls only for types that define them (a type without OnFrame costs nothing per frame):
//
//   void OnCreated();          created: on creation, or when the object first becomes active
//   void OnEnabled();          became enabled and active in the hierarchy
//   void OnDisabled();         stopped being enabled or active
//   void OnStart();            once, before the component's first physics step or frame update
//   void OnPhysicsUpdate();    every physics step, before the simulation
//   void OnFrame();            every frame
//   void OnLateFrame();        every frame, after the frame updates and the due timed sequences
//   void OnGui();              every frame, in the immediate-mode GUI pass
//   void OnTriggerBegin(Collider&), OnTriggerInside(Collider&), OnTriggerEnd(Collider&);
//   void OnContactBegin(const Collision&), OnContactEnd(const Collision&);
//   void OnDestroyed();        the component or its object is being destroyed (only after OnCreated)
//
// The callbacks must be public: the detection is a requires-expression, which cannot see private
// members. Fields that content files set are declared with a static Reflect(TypeBuilder&) function
// (see Reflection.h).

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"

namespace engine {

class Component;
class SceneObject;
class Transform;
class Scene;
class Collider;
struct Collision;
struct FieldInfo;

using ComponentFn = void (*)(Component&);
using TriggerFn = void (*)(Component&, Collider&);
using CollisionFn = void (*)(Component&, const Collision&);

struct ComponentCallbacks {
    ComponentFn awake = nullptr, onEnable = nullptr, onDisable = nullptr, start = nullptr;
    ComponentFn physicsUpdate = nullptr, update = nullptr, lateFrame = nullptr, onGui = nullptr;
    ComponentFn onDestroy = nullptr;
    TriggerFn onTriggerBegin = nullptr, onTriggerInside = nullptr, onTriggerEnd = nullptr;
    CollisionFn onContactBegin = nullptr, onContactEnd = nullptr;
};

// Frame callbacks that the scene keeps a list of live components for.
enum FrameCallback : int { kPhysicsUpdate = 0, kFrame, kLateFrame, kGui, kFrameCallbackCount };

// Describes one component type: its name in content files, its lifecycle callbacks, how to make one,
// its reflected fields and its editor metadata.
class ComponentType {
  public:
    std::string name;
    const std::type_info* cppType = nullptr;
    ComponentCallbacks callbacks;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::vector<FieldInfo>& Fields() { return *fields_; }
    const std::vector<FieldInfo>& Fields() const { return *fields_; }
    const FieldInfo* FindField(std::string_view fieldName) const;

    // Editor metadata.
    std::string menuPath;            // component menu entry, e.g. "Vimble/Vimble Renderer"
    bool executeInEditMode = false;  // also receives callbacks while a scene is being edited
    bool disallowMultiple = false;

    bool HasFrameCallback(FrameCallback cb) const {
        switch (cb) {
            case kPhysicsUpdate:
                return callbacks.physicsUpdate != nullptr;
            case kFrame:
                return callbacks.update != nullptr;
            case kLateFrame:
                return callbacks.lateFrame != nullptr;
            case kGui:
                return callbacks.onGui != nullptr;
            default:
                return false;
        }
    }

    // The one type record of C++ type T, made on first use.
    template <class T>
    static ComponentType& Of();

    ComponentType();
    ~ComponentType();
    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

  private:
    std::unique_ptr<std::vector<FieldInfo>> fields_;
};

class Component : public Object {
  public:
    ~Component() override;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const ComponentType& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, on an object that is active in the hierarchy, and not being destroyed.
    bool IsLive() const;
    bool IsBeingDestroyed() const { return destroying_; }

    template <class T>
    T* Find() const;

    // Starts a timed sequence on this component; its first step runs before this returns.
    // Returns an empty handle when the component cannot run sequences (inactive or being destroyed),
    // in which case the sequence does not run at all.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    int RunningSequenceCount() const { return sequenceCount_; }

    // Calls `fn` after `delaySeconds` of scaled game time, unless cancelled, the component destroyed or
    // its object switched off first. StopAllSequences leaves delayed calls alone; CancelCallsLater ends them.
    void Invoke(std::function<void()> fn, float delaySeconds);
    void CancelCallsLater();

  protected:
    Component() = default;

  private:
    friend class SceneObject;
    friend class Scene;

    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // receiving frame callbacks
    bool destroying_ = false;
    bool startPending_ = false;
    int sequenceCount_ = 0;
    int listIndex_[kFrameCallbackCount] = {-1, -1, -1, -1};
};

}  // namespace engine
