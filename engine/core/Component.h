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
// members. Fields that content files set are declared with `static void Reflect(engine::TypeBuilder&)`,
// defined in the type's .cpp, which includes Reflection.h; this header names TypeBuilder.

#include <functional>

#include "engine/core/ComponentCallbacks.h"
#include "engine/core/Object.h"
#include "engine/core/ReflectionFwd.h"
#include "engine/core/Sequence.h"

namespace engine {

class ComponentType;
class SceneObject;
class Transform;
class Scene;

class Component : public Object {
  public:
    ~Component() override;

    SceneObject& object() const { return *object_; }
    // False for a component made on its own, outside any object (tools run some that way).
    bool HasObject() const { return object_ != nullptr; }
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
    friend class SequenceScheduler;

    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;  // past the OnCreated step, whether or not its type defines OnCreated
    bool started_ = false;
    bool live_ = false;  // receiving frame callbacks
    bool destroying_ = false;
    bool startPending_ = false;
    int sequenceCount_ = 0;
    int listIndex_[kFrameCallbackCount] = {-1, -1, -1, -1};
};

}  // namespace engine
