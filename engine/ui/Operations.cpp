/*
 * Keeps callable operations in maps and looks them up by name. Component operations are grouped by
 * component type and filled by the header's templates, while object operations share one map
 * filled here. Lookups return pointers into these maps, which stay valid as other entries are
 * added because map nodes do not move.
 */
#include "engine/ui/Operations.h"

namespace engine::ui {

const char* ToString(ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::None:
            return "no argument";
        case ArgumentKind::Int:
            return "an int";
        case ArgumentKind::Bool:
            return "a bool";
        case ArgumentKind::String:
            return "a string";
        case ArgumentKind::Float:
            return "a float";
    }
    return "an argument";
}

Operations& Operations::Get() {
    static Operations operations;
    return operations;
}

void Operations::AddObjectOperation(std::string name, ArgumentKind argument,
                                    std::function<void(SceneObject&, const Argument&)> run) {
    Operation op;
    // Copied, because the name itself is moved into the map key below.
    op.name = name;
    op.argument = argument;
    // The cast is unchecked, so the caller must pass a SceneObject; `find` stays empty for these
    // operations.
    op.run = [run = std::move(run)](Object& target, const Argument& a) {
        run(static_cast<SceneObject&>(target), a);
    };
    objectOps_[std::move(name)] = std::move(op);
}

const Operation* Operations::Find(const ComponentType& type, std::string_view name) const {
    // Types are matched by address, so an operation added for a base type is not found through a
    // derived one.
    auto t = byType_.find(&type);
    if (t == byType_.end()) return nullptr;
    auto it = t->second.find(name);
    return it == t->second.end() ? nullptr : &it->second;
}

const Operation* Operations::FindObjectOperation(std::string_view name) const {
    auto it = objectOps_.find(name);
    return it == objectOps_.end() ? nullptr : &it->second;
}

std::vector<std::string> Operations::Names(const ComponentType& type) const {
    std::vector<std::string> out;
    if (auto t = byType_.find(&type); t != byType_.end())
        for (const auto& [name, op] : t->second)
            out.push_back(name);
    return out;
}

std::vector<std::string> Operations::ObjectOperationNames() const {
    std::vector<std::string> out;
    for (const auto& [name, op] : objectOps_)
        out.push_back(name);
    return out;
}

}  // namespace engine::ui
