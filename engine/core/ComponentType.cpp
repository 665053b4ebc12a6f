/*
 * Finds a field by exact name with a linear scan; null if none matches.
 */
#include "engine/core/ComponentType.h"

namespace engine {

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (const auto& f : fields_)
        if (f.name == fieldName) return &f;
    return nullptr;
}

}  // namespace engine
