/*
 * Makes and searches asset type records, with the reflect function declaring fields through an
 * AssetBuilder over the record's own list.
 */
#include "engine/core/DataAsset.h"

#include "engine/core/FieldBuilder.h"
#include "engine/core/FieldInfo.h"

namespace engine {

AssetType::AssetType() = default;
AssetType::~AssetType() = default;

AssetType& AssetType::Make(const std::type_info& cppType, CreateFn create, ReflectFn reflect) {
    auto* made = new AssetType;
    made->cppType = &cppType;
    made->name = cppType.name();
    made->create = create;
    if (reflect) {
        AssetBuilder b(made->fields);
        reflect(b);
    }
    return *made;
}

// The result points into fields, so adding to that vector can invalidate it.
const FieldInfo* AssetType::FindField(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

}  // namespace engine
