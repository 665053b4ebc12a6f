/*
 * Builds one record for each C++ component type, so that code holding only a Component& can call
 * its callbacks, create new instances and look up its fields without knowing the type. Of<T>()
 * tests at compile time which callbacks T has, stores a small function for each, then adds the
 * factory and the reflected fields. The record is handed out by non-const reference, so its name
 * and editor metadata can be set after it is made.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/ComponentCallbacks.h"
#include "engine/core/FieldBuilder.h"
#include "engine/core/FieldInfo.h"

namespace engine {

class Component;

// Describes one component type: its name in content files, its lifecycle callbacks, how to make one,
// its reflected fields and its editor metadata.
class ComponentType {
  public:
    // Starts as the compiler's own name for the type, which differs between toolchains, so content
    // files need one assigned.
    std::string name;
    const std::type_info* cppType = nullptr;
    ComponentCallbacks callbacks;
    // Also empty for a type without a public default constructor, so test it before calling.
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::vector<FieldInfo>& Fields() { return fields_; }
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    // The result points into the field list and becomes invalid if fields are added later; null if
    // there is no such field.
    const FieldInfo* FindField(std::string_view fieldName) const;

    // Editor metadata.
    std::string menuPath;            // component menu entry, e.g. "Vimble/Vimble Renderer"
    bool executeInEditMode = false;  // also receives callbacks while a scene is being edited
    bool disallowMultiple = false;

    bool HasFrameCallback(FrameCallback cb) const {
        switch (cb) {
            case kPhysicsUpdate:
                return callbacks.OnPhysicsUpdate != nullptr;
            case kFrame:
                return callbacks.OnFrame != nullptr;
            case kLateFrame:
                return callbacks.OnLateFrame != nullptr;
            case kGui:
                return callbacks.OnGui != nullptr;
            // Reached by kFrameCallbackCount, which is a count and not a callback.
            default:
                return false;
        }
    }

    // The one type record of C++ type T, made on first use.
    template <class T>
    static ComponentType& Of();

    ComponentType() = default;
    // Not copyable, so that the address of a record can stand for its type.
    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

  private:
    std::vector<FieldInfo> fields_;
};

template <class T>
ComponentType& ComponentType::Of() {
    // Made once and kept for the life of the process.
    static ComponentType& type = *[] {
        // Never deleted, so references to the record stay valid even while other statics are
        // destroyed at exit.
        auto* made = new ComponentType;
        ComponentType& t = *made;
        t.cppType = &typeid(T);
        t.name = typeid(T).name();
        auto& cb = t.callbacks;
        // The test also finds a callback inherited from a base class. The lambda captures nothing
        // and so converts to a plain function pointer; its cast is unchecked, so it must only be
        // given a component that really is a T.
        if constexpr (requires(T & c) { c.OnCreated(); })
            cb.OnCreated = [](Component& c) { static_cast<T&>(c).OnCreated(); };
        if constexpr (requires(T & c) { c.OnEnabled(); })
            cb.OnEnabled = [](Component& c) { static_cast<T&>(c).OnEnabled(); };
        if constexpr (requires(T & c) { c.OnDisabled(); })
            cb.OnDisabled = [](Component& c) { static_cast<T&>(c).OnDisabled(); };
        if constexpr (requires(T & c) { c.OnStart(); })
            cb.OnStart = [](Component& c) { static_cast<T&>(c).OnStart(); };
        if constexpr (requires(T & c) { c.OnPhysicsUpdate(); })
            cb.OnPhysicsUpdate = [](Component& c) { static_cast<T&>(c).OnPhysicsUpdate(); };
        if constexpr (requires(T & c) { c.OnFrame(); })
            cb.OnFrame = [](Component& c) { static_cast<T&>(c).OnFrame(); };
        if constexpr (requires(T & c) { c.OnLateFrame(); })
            cb.OnLateFrame = [](Component& c) { static_cast<T&>(c).OnLateFrame(); };
        if constexpr (requires(T & c) { c.OnGui(); })
            cb.OnGui = [](Component& c) { static_cast<T&>(c).OnGui(); };
        if constexpr (requires(T & c) { c.OnDestroyed(); })
            cb.OnDestroyed = [](Component& c) { static_cast<T&>(c).OnDestroyed(); };
        // The argument is part of the test: an OnTriggerBegin without a parameter is not detected
        // and the pointer stays null.
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerBegin(o); })
            cb.OnTriggerBegin = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerBegin(o); };
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerInside(o); })
            cb.OnTriggerInside = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerInside(o); };
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerEnd(o); })
            cb.OnTriggerEnd = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerEnd(o); };
        // A handler that takes a non-const Collision& does not match, since the collision is
        // passed as const.
        if constexpr (requires(T & c, const Collision& o) { c.OnContactBegin(o); })
            cb.OnContactBegin = [](Component& c, const Collision& o) {
                static_cast<T&>(c).OnContactBegin(o);
            };
        if constexpr (requires(T & c, const Collision& o) { c.OnContactEnd(o); })
            cb.OnContactEnd = [](Component& c, const Collision& o) { static_cast<T&>(c).OnContactEnd(o); };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t.create = [] { return std::unique_ptr<Component>(new T()); };
        // Reflect runs while the static above is still being initialised, so it must not call
        // Of<T>() for the same T.
        if constexpr (HasComponentReflect<T>) {
            TypeBuilder b(t.Fields());
            T::Reflect(b);
        }
        return made;
    }();
    return type;
}

}  // namespace engine
