#pragma once
// Components: behaviour attached to a scene object.
//
// A component type derives from Component and defines any of these public members, which the scene
// calls only for types that define them (a type without Update costs nothing per frame):
//
//   void Awake();            created: on creation, or when the object first becomes active
//   void OnEnable();         became enabled and active in the hierarchy
//   void OnDisable();        stopped being enabled or active
//   void Start();            once, before the component's first physics step or frame update
//   void FixedUpdate();      every physics step, before the simulation
//   void Update();           every frame
//   void LateUpdate();       every frame, after the frame updates and the due timed sequences
//   void OnGUI();            every frame, in the immediate-mode GUI pass
//   void OnTriggerEnter(Collider&), OnTriggerStay(Collider&), OnTriggerExit(Collider&);
//   void OnCollisionEnter(const Collision&), OnCollisionExit(const Collision&);
//   void OnDestroy();        the component or its object is being destroyed (only after Awake)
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
    ComponentFn fixedUpdate = nullptr, update = nullptr, lateUpdate = nullptr, onGUI = nullptr;
    ComponentFn onDestroy = nullptr;
    TriggerFn onTriggerEnter = nullptr, onTriggerStay = nullptr, onTriggerExit = nullptr;
    CollisionFn onCollisionEnter = nullptr, onCollisionExit = nullptr;
};

// Frame callbacks that the scene keeps a list of live components for.
enum FrameCallback : int { kFixedUpdate = 0, kUpdate, kLateUpdate, kOnGUI, kFrameCallbackCount };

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
            case kFixedUpdate:
                return callbacks.fixedUpdate != nullptr;
            case kUpdate:
                return callbacks.update != nullptr;
            case kLateUpdate:
                return callbacks.lateUpdate != nullptr;
            case kOnGUI:
                return callbacks.onGUI != nullptr;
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

    SceneObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const ComponentType& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, on an object that is active in the hierarchy, and not being destroyed.
    bool isActiveAndEnabled() const;
    bool IsBeingDestroyed() const { return destroying_; }

    template <class T>
    T* GetComponent() const;

    // Starts a timed sequence on this component; its first step runs before this returns.
    // Returns an empty handle when the component cannot run sequences (inactive or being destroyed),
    // in which case the sequence does not run at all.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    int RunningSequenceCount() const { return sequenceCount_; }

    // Calls `fn` after `delaySeconds` of scaled game time, unless cancelled, the component destroyed or
    // its object switched off first. StopAllSequences leaves delayed calls alone; CancelInvoke ends them.
    void Invoke(std::function<void()> fn, float delaySeconds);
    void CancelInvoke();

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
