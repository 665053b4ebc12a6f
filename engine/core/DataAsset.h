#pragma once
// Data assets: records the content store keeps in files under content/ (maps, palettes, settings).
// A type derives from DataAsset, declares its stored fields with
//     template <class B> static void Reflect(B& b)   or   static void Reflect(engine::AssetBuilder& b)
// and is registered once with TypeRegistry::RegisterAsset<T>("Name"). A Reflect defined in the header
// is instantiated where the type's record is made (AssetType::Of, first reached through
// RegisterAsset): that file includes Reflection.h.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/ReflectionFwd.h"

namespace engine {

class DataAsset : public Object {
  public:
    ~DataAsset() override = default;
    // The asset's name (the file name without extension unless the file names it).
    std::string name;
    // Content-relative path the asset was loaded from or saved to; empty for assets made in code.
    std::string assetPath;
};

class AssetType {
  public:
    using CreateFn = std::unique_ptr<DataAsset> (*)();
    using ReflectFn = void (*)(AssetBuilder&);

    std::string name;
    const std::type_info* cppType = nullptr;
    CreateFn create = nullptr;      // null for abstract types
    std::vector<FieldInfo> fields;  // FieldInfo.h
    const FieldInfo* FindField(std::string_view fieldName) const;

    // Editor metadata: the asset-creation menu entry.
    std::string createMenuName;  // e.g. "Vimble Map"
    int createMenuOrder = 0;
    std::string defaultFileName;  // e.g. "New Map"

    template <class T>
    static AssetType& Of() {
        static AssetType& type = []() -> AssetType& {
            CreateFn create = nullptr;
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                create = [] { return std::unique_ptr<DataAsset>(new T()); };
            ReflectFn reflect = nullptr;
            if constexpr (requires(AssetBuilder & b) { T::Reflect(b); })
                reflect = [](AssetBuilder& b) { T::Reflect(b); };
            return Make(typeid(T), create, reflect);
        }();
        return type;
    }

    AssetType();
    ~AssetType();
    AssetType(const AssetType&) = delete;
    AssetType& operator=(const AssetType&) = delete;

  private:
    // Makes the record of a C++ type, kept for the life of the process.
    static AssetType& Make(const std::type_info& cppType, CreateFn create, ReflectFn reflect);
};

}  // namespace engine
