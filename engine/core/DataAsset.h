#pragma once
// Data assets: records the content store keeps in files under content/ (maps, palettes, settings).
// A type derives from DataAsset, declares its stored fields with
//     template <class B> static void Reflect(B& b)   or   static void Reflect(engine::AssetBuilder& b)
// and is registered once with TypeRegistry::RegisterAsset<T>("Name").

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class DataAsset : public Object {
  public:
    ~DataAsset() override = default;
    // The asset's name (the file name without extension unless the file names it).
    std::string name;
    // Content-relative path the asset was loaded from or saved to; empty for assets made in code.
    std::string assetPath;
};

using AssetBuilder = FieldBuilder<DataAsset>;

class AssetType {
  public:
    std::string name;
    const std::type_info* cppType = nullptr;
    std::function<std::unique_ptr<DataAsset>()> create;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view fieldName) const {
        for (const auto& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }

    // Editor metadata: the asset-creation menu entry.
    std::string createMenuName;  // e.g. "Vimble Map"
    int createMenuOrder = 0;
    std::string defaultFileName;  // e.g. "New Map"

    template <class T>
    static AssetType& Of() {
        static AssetType& type = *[] {
            auto* t = new AssetType;
            t->cppType = &typeid(T);
            t->name = typeid(T).name();
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                t->create = [] { return std::unique_ptr<DataAsset>(new T()); };
            if constexpr (requires(AssetBuilder & b) { T::Reflect(b); }) {
                AssetBuilder b(t->fields);
                T::Reflect(b);
            }
            return t;
        }();
        return type;
    }
};

}  // namespace engine
