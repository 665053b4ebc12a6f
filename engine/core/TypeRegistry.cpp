/*
 * Looks up component and asset types in two maps from name to type record, giving null for unknown
 * names. The maps hold plain pointers to the records.
 */
#include "engine/core/TypeRegistry.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace engine {

TypeRegistry& TypeRegistry::Get() {
    // Built on first use, which also registers Transform before a caller can look anything up.
    static TypeRegistry registry;
    return registry;
}

TypeRegistry::TypeRegistry() {
    RegisterComponent<Transform>("Transform");
}

const ComponentType* TypeRegistry::FindComponent(std::string_view name) const {
    auto it = components_.find(name);
    return it == components_.end() ? nullptr : it->second;
}

const AssetType* TypeRegistry::FindAsset(std::string_view name) const {
    auto it = assets_.find(name);
    return it == assets_.end() ? nullptr : it->second;
}

const AssetType* TypeRegistry::FindAsset(const std::type_info& type) const {
    // The map is keyed by name, so finding by C++ type is a linear scan.
    for (const auto& [name, t] : assets_)
        if (*t->cppType == type) return t;
    return nullptr;
}

std::vector<const ComponentType*> TypeRegistry::Components() const {
    std::vector<const ComponentType*> out;
    for (const auto& [name, t] : components_)
        out.push_back(t);
    return out;
}

std::vector<const AssetType*> TypeRegistry::AssetCreateMenu() const {
    std::vector<const AssetType*> out;
    for (const auto& [name, t] : assets_)
        if (!t->createMenuName.empty()) out.push_back(t);
    // Entries arrive in name order, and the stable sort keeps that order among equal menu orders.
    std::stable_sort(out.begin(), out.end(), [](const AssetType* a, const AssetType* b) {
        return a->createMenuOrder < b->createMenuOrder;
    });
    return out;
}

}  // namespace engine
