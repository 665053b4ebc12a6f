/*
 * Builds and searches the records that describe component types: Make fills one from the callbacks
 * and creation function it is given, then has the reflect function declare fields through a
 * TypeBuilder over fields_.
 */
#include "engine/core/ComponentType.h"

#include "engine/core/FieldBuilder.h"
#include "engine/core/FieldInfo.h"

namespace engine {

ComponentType::ComponentType() = default;
ComponentType::~ComponentType() = default;

ComponentType& ComponentType::Make(const std::type_info& cppType, const ComponentCallbacks& callbacks,
                                   CreateFn create, ReflectFn reflect) {
    auto* made = new ComponentType;
    made->cppType = &cppType;
    made->name = cppType.name();
    made->callbacks = callbacks;
    made->create = create;
    if (reflect) {
        TypeBuilder b(made->fields_);
        reflect(b);
    }
    return *made;
}

// A linear search in which the first match wins; null means no such field.
const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (const auto& f : fields_)
        if (f.name == fieldName) return &f;
    return nullptr;
}

}  // namespace engine
