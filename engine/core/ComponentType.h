#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/ComponentCallbacks.h"
#include "engine/core/ReflectionFwd.h"

namespace engine {

// A component type declares its reflected fields with `static void Reflect(TypeBuilder&)`.
template <class T>
concept HasComponentReflect = requires(TypeBuilder& b) {
    T::Reflect(b);
};

// Describes one component type: its name in content files, its lifecycle callbacks, how to make one,
// its reflected fields and its editor metadata. The fields are FieldInfo records (FieldInfo.h, which
// whoever reads them includes); they are collected when the record is made, in ComponentType.cpp, so
// that a file that only makes components needs none of the reflection machinery.
class ComponentType {
  public:
    using CreateFn = std::unique_ptr<Component> (*)();
    using ReflectFn = void (*)(TypeBuilder&);

    std::string name;
    const std::type_info* cppType = nullptr;
    ComponentCallbacks callbacks;
    CreateFn create = nullptr;  // null for abstract types
    std::vector<FieldInfo>& Fields() { return fields_; }
    const std::vector<FieldInfo>& Fields() const { return fields_; }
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

    ComponentType();
    ~ComponentType();
    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

  private:
    // Makes the record of a C++ type, kept for the life of the process; `reflect` (null for a type
    // without reflected fields) declares its fields.
    static ComponentType& Make(const std::type_info& cppType, const ComponentCallbacks& callbacks,
                               CreateFn create, ReflectFn reflect);

    std::vector<FieldInfo> fields_;
};

template <class T>
ComponentType& ComponentType::Of() {
    // Made once and kept for the life of the process.
    static ComponentType& type = []() -> ComponentType& {
        ComponentCallbacks cb;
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
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerBegin(o); })
            cb.OnTriggerBegin = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerBegin(o); };
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerInside(o); })
            cb.OnTriggerInside = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerInside(o); };
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerEnd(o); })
            cb.OnTriggerEnd = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerEnd(o); };
        if constexpr (requires(T & c, const Collision& o) { c.OnContactBegin(o); })
            cb.OnContactBegin = [](Component& c, const Collision& o) {
                static_cast<T&>(c).OnContactBegin(o);
            };
        if constexpr (requires(T & c, const Collision& o) { c.OnContactEnd(o); })
            cb.OnContactEnd = [](Component& c, const Collision& o) { static_cast<T&>(c).OnContactEnd(o); };
        CreateFn create = nullptr;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            create = [] { return std::unique_ptr<Component>(new T()); };
        ReflectFn reflect = nullptr;
        if constexpr (HasComponentReflect<T>) reflect = [](TypeBuilder& b) { T::Reflect(b); };
        return Make(typeid(T), cb, create, reflect);
    }();
    return type;
}

}  // namespace engine
