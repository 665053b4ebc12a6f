/*
 * Reads, writes, copies and runs the calls that controls are bound to. Read checks the JSON, finds
 * the operation by name, reads the argument in the kind that operation takes, and leaves the check
 * of the target to deferred work. The pointer it stores in resolved is what Invoke uses later, so
 * no name is looked up when a control fires.
 */
#include "engine/ui/Call.h"

#include "engine/core/Json.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace engine::ui {
namespace {

// An empty list gives "none", so that the failure messages listing the known operations still read
// as sentences.
std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// Returns the variant alternative that matches op.argument; an operation's run takes its value out
// with std::get, which throws on another one. The cases read j after wrong() without testing it
// again, so they count on ctx.Fail not returning.
Argument ReadArgument(const Json* j, const Operation& op, const std::string& what, ReadContext& ctx) {
    const auto wrong = [&] {
        ctx.Fail(what + " takes " + ToString(op.argument) + (j ? ", not " + detail::JsonTypeName(*j) : ""));
    };
    switch (op.argument) {
        case ArgumentKind::None:
            // A missing argument and an explicit null both count as none.
            if (j && !j->is_null()) wrong();
            return std::monostate{};
        case ArgumentKind::Int: {
            if (!j || !(j->is_number_integer() || j->is_number_unsigned())) wrong();
            int value = 0;
            Codec<int>::Read(*j, value, ctx);
            return value;
        }
        case ArgumentKind::Bool:
            if (!j || !j->is_boolean()) wrong();
            return j->get<bool>();
        case ArgumentKind::String:
            if (!j || !j->is_string()) wrong();
            return j->get<std::string>();
        case ArgumentKind::Float: {
            // Whole numbers pass as well: 2 is accepted here, while the Int case refuses 2.0.
            if (!j || !j->is_number()) wrong();
            float value = 0;
            Codec<float>::Read(*j, value, ctx);
            return value;
        }
    }
    return std::monostate{};
}

Json WriteArgument(const Argument& a) {
    if (const int* i = std::get_if<int>(&a)) return *i;
    if (const bool* b = std::get_if<bool>(&a)) return *b;
    if (const std::string* s = std::get_if<std::string>(&a)) return *s;
    if (const float* f = std::get_if<float>(&a)) return *f;
    return nullptr;
}

}  // namespace

void Call::Invoke() const {
    SceneObject* o = target.Get();
    // Tested at each run, because a target that was there at load may have gone since.
    if (!o || !resolved || o->IsBeingDestroyed()) return;
    // An empty find marks an operation of the scene object itself, so run gets the object instead
    // of a component.
    if (!resolved->find) {
        resolved->run(*o, argument);
        return;
    }
    if (Component* c = resolved->find(*o)) resolved->run(*c, argument);
}

void InvokeAll(const std::vector<Call>& calls) {
    const std::vector<Call> copy = calls;
    for (const Call& c : copy)
        c.Invoke();
}

}  // namespace engine::ui

void engine::Codec<engine::ui::Call>::Read(const Json& j, engine::ui::Call& v, ReadContext& ctx) {
    using namespace engine::ui;
    if (!j.is_object())
        detail::Expected(ctx, "a call {\"target\", \"component\", \"operation\", \"argument\"}", j);
    // A misspelt key such as "arguments" fails here instead of being silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "component" && it.key() != "operation" &&
            it.key() != "argument")
            ctx.Fail("unknown key '" + it.key() +
                     "' in a call (known: target, component, operation, argument)");
    if (!j.contains("target")) ctx.Fail("a call needs a \"target\"");
    if (!j.contains("operation") || !j["operation"].is_string())
        ctx.Fail("a call needs an \"operation\" name");
    // Clears what v held before, so that a call read without a component does not keep an earlier
    // one.
    v = Call{};
    v.operation = j["operation"].get<std::string>();
    if (j.contains("component")) {
        if (!j["component"].is_string()) ctx.Fail("\"component\" must be a type name");
        v.component = j["component"].get<std::string>();
    }

    const Operations& ops = Operations::Get();
    std::string what;
    // A component that is missing and one given as an empty string both lead here.
    if (v.component.empty()) {
        v.resolved = ops.FindObjectOperation(v.operation);
        what = "the object operation '" + v.operation + "'";
        if (!v.resolved)
            ctx.Fail("scene objects have no operation '" + v.operation +
                     "' (they have: " + Join(ops.ObjectOperationNames()) +
                     "; name a \"component\" for a component's operation)");
    } else {
        const ComponentType* type = TypeRegistry::Get().FindComponent(v.component);
        if (!type) ctx.Fail("unknown component type '" + v.component + "' in a call");
        v.resolved = ops.Find(*type, v.operation);
        what = v.component + "." + v.operation;
        if (!v.resolved)
            ctx.Fail(v.component + " has no operation '" + v.operation +
                     "' that controls can call (it has: " + Join(ops.Names(*type)) + ")");
    }
    // Comes after the lookup because the resolved operation decides which kind of argument is
    // accepted.
    v.argument = ReadArgument(j.contains("argument") ? &j["argument"] : nullptr, *v.resolved, what, ctx);

    Codec<Ref<SceneObject>>::Read(j["target"], v.target, ctx);
    // Runs after the reference above is resolved (deferred work runs in order).
    auto location = ctx.location;
    Call* call = &v;
    // The lambda keeps the address of v, so v must stay in place until the deferred work runs. The
    // location is a copy, put back before Fail, because ctx may be at another place by then and
    // the message has to name this call.
    ctx.Defer([call, location, &ctx] {
        if (!call->resolved) return;
        SceneObject* o = call->target.Get();
        if (!o) {
            ctx.location = location;
            ctx.Fail("the call of " + call->operation + " has no target");
        }
        if (call->resolved->find && !call->resolved->find(*o)) {
            ctx.location = location;
            ctx.Fail("the target object '" + o->name() + "' has no " + call->component + " component");
        }
    });
}

void engine::Codec<engine::ui::Call>::Write(const engine::ui::Call& v, Json& out, WriteContext& ctx) {
    out = Json::object();
    Codec<Ref<SceneObject>>::Write(v.target, out["target"], ctx);
    if (!v.component.empty()) out["component"] = v.component;
    out["operation"] = v.operation;
    // Left out when the operation takes no argument, which Read accepts as missing.
    if (!std::holds_alternative<std::monostate>(v.argument))
        out["argument"] = engine::ui::WriteArgument(v.argument);
}

void engine::Codec<engine::ui::Call>::Copy(const engine::ui::Call& s, engine::ui::Call& d,
                                           CloneContext& ctx) {
    d.component = s.component;
    d.operation = s.operation;
    d.argument = s.argument;
    // The clone shares the operation found at load, so its names are not looked up again.
    d.resolved = s.resolved;
    Codec<Ref<SceneObject>>::Copy(s.target, d.target, ctx);
}
