#pragma once
// The operations of components that content may bind screen controls to, each with the kind of its
// one argument (none, an int, a bool, a string or a float), as an engine's editor offers a
// component's methods to a button:
//
//   engine::ui::Operations::Get().Add<UI>("SwitchToIngame", &UI::SwitchToIngame);   // void(bool)
//   engine::ui::Operations::Get().Add<UI>("LoadLvl", &UI::LoadLvl);                 // void(int)
//
// Operations belong to a component type registered with the TypeRegistry (register the type first);
// a few belong to scene objects themselves ("SetActive"). Registering again replaces.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {

enum class ArgumentKind { None, Int, Bool, String, Float };
using Argument = std::variant<std::monostate, int, bool, std::string, float>;

const char* ToString(ArgumentKind kind);

struct Operation {
    std::string name;
    ArgumentKind argument = ArgumentKind::None;
    // The component the operation runs on, found on a target object; null when it has none. Empty for
    // operations of the object itself.
    std::function<Component*(SceneObject&)> find;
    // Runs the operation on the component (or, for object operations, on the scene object).
    std::function<void(Object&, const Argument&)> run;
};

class Operations {
  public:
    static Operations& Get();

    template <class T>
    void Add(std::string name, void (T::*fn)()) {
        Put<T>(std::move(name), ArgumentKind::None, [fn](T& t, const Argument&) { (t.*fn)(); });
    }
    template <class T>
    void Add(std::string name, void (T::*fn)(int)) {
        Put<T>(std::move(name), ArgumentKind::Int,
               [fn](T& t, const Argument& a) { (t.*fn)(std::get<int>(a)); });
    }
    template <class T>
    void Add(std::string name, void (T::*fn)(bool)) {
        Put<T>(std::move(name), ArgumentKind::Bool,
               [fn](T& t, const Argument& a) { (t.*fn)(std::get<bool>(a)); });
    }
    template <class T>
    void Add(std::string name, void (T::*fn)(const std::string&)) {
        Put<T>(std::move(name), ArgumentKind::String,
               [fn](T& t, const Argument& a) { (t.*fn)(std::get<std::string>(a)); });
    }
    template <class T>
    void Add(std::string name, void (T::*fn)(float)) {
        Put<T>(std::move(name), ArgumentKind::Float,
               [fn](T& t, const Argument& a) { (t.*fn)(std::get<float>(a)); });
    }

    // An operation of scene objects themselves, bound without a component.
    void AddObjectOperation(std::string name, ArgumentKind argument,
                            std::function<void(SceneObject&, const Argument&)> run);

    const Operation* Find(const ComponentType& type, std::string_view name) const;
    const Operation* FindObjectOperation(std::string_view name) const;
    std::vector<std::string> Names(const ComponentType& type) const;
    std::vector<std::string> ObjectOperationNames() const;

  private:
    template <class T, class Fn>
    void Put(std::string name, ArgumentKind kind, Fn fn) {
        Operation op;
        op.name = name;
        op.argument = kind;
        op.find = [](SceneObject& o) -> Component* { return o.Find<T>(); };
        op.run = [fn](Object& target, const Argument& a) {
            fn(static_cast<T&>(static_cast<Component&>(target)), a);
        };
        byType_[&ComponentType::Of<T>()][std::move(name)] = std::move(op);
    }

    std::map<const ComponentType*, std::map<std::string, Operation, std::less<>>> byType_;
    std::map<std::string, Operation, std::less<>> objectOps_;
};

}  // namespace engine::ui
