#pragma once
// Names of the component and data-asset types that content files may use, with their editor metadata.
//
//   auto& r = engine::TypeRegistry::Get();
//   r.RegisterComponent<VimbleRenderer>("VimbleRenderer").Menu("Vimble/Vimble Renderer").ExecuteInEditMode();
//   r.RegisterAsset<VimbleMap>("VimbleMap").CreateMenu("Vimble Map", 203, "New Map");
//
// Each module offers one Register...Types() function that the apps and tests call; registering the
// same type twice is harmless.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentType.h"
#include "engine/core/DataAsset.h"

namespace engine {

class TypeRegistry {
  public:
    static TypeRegistry& Get();

    class ComponentEntry {
      public:
        explicit ComponentEntry(ComponentType& t) : type_(t) {}
        ComponentEntry& Menu(std::string path) {
            type_.menuPath = std::move(path);
            return *this;
        }
        ComponentEntry& ExecuteInEditMode(bool on = true) {
            type_.executeInEditMode = on;
            return *this;
        }
        ComponentEntry& DisallowMultiple(bool on = true) {
            type_.disallowMultiple = on;
            return *this;
        }
        ComponentType& type() { return type_; }

      private:
        ComponentType& type_;
    };

    class AssetEntry {
      public:
        explicit AssetEntry(AssetType& t) : type_(t) {}
        AssetEntry& CreateMenu(std::string menuName, int order, std::string defaultFileName) {
            type_.createMenuName = std::move(menuName);
            type_.createMenuOrder = order;
            type_.defaultFileName = std::move(defaultFileName);
            return *this;
        }
        AssetType& type() { return type_; }

      private:
        AssetType& type_;
    };

    template <class T>
    ComponentEntry RegisterComponent(std::string name) {
        ComponentType& t = ComponentType::Of<T>();
        t.name = name;
        components_[std::move(name)] = &t;
        return ComponentEntry(t);
    }
    template <class T>
    AssetEntry RegisterAsset(std::string name) {
        AssetType& t = AssetType::Of<T>();
        t.name = name;
        assets_[std::move(name)] = &t;
        return AssetEntry(t);
    }

    const ComponentType* FindComponent(std::string_view name) const;
    const AssetType* FindAsset(std::string_view name) const;
    const AssetType* FindAsset(const std::type_info& type) const;
    std::vector<const ComponentType*> Components() const;
    // Asset-creation menu entries sorted by their order.
    std::vector<const AssetType*> AssetCreateMenu() const;

  private:
    TypeRegistry();
    std::map<std::string, ComponentType*, std::less<>> components_;
    std::map<std::string, AssetType*, std::less<>> assets_;
};

}  // namespace engine
