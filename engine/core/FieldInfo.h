#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/CloneContext.h"
#include "engine/core/FieldAttribute.h"
#include "engine/core/JsonFwd.h"
#include "engine/core/ReadContext.h"
#include "engine/core/WriteContext.h"

namespace engine {

// One reflected field of a component, data asset or record: its name, its attributes and how to read,
// write and copy it on an owner handed in as a type-erased pointer.
struct FieldInfo {
    std::string name;
    std::string typeName;
    std::vector<std::shared_ptr<const FieldAttribute>> attributes;
    std::function<void(void* owner, const Json&, ReadContext&)> read;
    std::function<void(const void* owner, Json& out, WriteContext&)> write;  // sets `out` to the value
    std::function<void(const void* src, void* dst, CloneContext&)> copy;
    // The value's numbers (a float field, a vector's components) into `out` (room for 4); how many.
    std::function<int(const void* owner, float* out)> numbers;

    template <class A>
    const A* Attribute() const {
        for (const auto& a : attributes)
            if (auto* t = dynamic_cast<const A*>(a.get())) return t;
        return nullptr;
    }
};

// Reads, writes and copies every field of `fields` on an owner (a Component* or a record pointer).
void ReadFields(const std::vector<FieldInfo>& fields, void* owner, const Json& object, ReadContext& ctx,
                const std::string& ownerName);
Json WriteFields(const std::vector<FieldInfo>& fields, const void* owner, WriteContext& ctx);
void WriteFields(const std::vector<FieldInfo>& fields, const void* owner, Json& out, WriteContext& ctx);
void CopyFields(const std::vector<FieldInfo>& fields, const void* src, void* dst, CloneContext& ctx);

}  // namespace engine
