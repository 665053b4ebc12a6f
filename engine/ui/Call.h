#pragma once
// One bound call of a screen control: an operation of a component on a target object, with its
// argument. In content:
//
//   "onClick": [
//     {"target": {"ref": "screens"}, "component": "UI", "operation": "SwitchToIngame", "argument": true},
//     {"target": {"ref": "menu"}, "operation": "SetActive", "argument": false}
//   ]
//
// Without "component" the operation is one of the scene object itself. Everything is checked when the
// file loads: the component type and the operation must exist (see Operations), the argument must be
// of the operation's kind, and the target must hold such a component; otherwise the file does not
// load and the message names the control's object and field.

#include <string>
#include <vector>

#include "engine/core/JsonFwd.h"
#include "engine/core/Object.h"
#include "engine/core/ReflectionFwd.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Operations.h"

namespace engine::ui {

struct Call {
    Ref<SceneObject> target;
    std::string component;  // registered type name; empty for an operation of the object itself
    std::string operation;
    Argument argument;
    const Operation* resolved = nullptr;

    // Runs the operation; does nothing when the target or its component is gone.
    void Invoke() const;
};

// Runs every call in order (on a copy, so that calls may change the list's owner).
void InvokeAll(const std::vector<Call>& calls);

}  // namespace engine::ui

template <>
struct engine::Codec<engine::ui::Call> {
    static void Read(const Json& j, engine::ui::Call& v, ReadContext& ctx);
    static void Write(const engine::ui::Call& v, Json& out, WriteContext& ctx);
    static void Copy(const engine::ui::Call& s, engine::ui::Call& d, CloneContext& ctx);
};
