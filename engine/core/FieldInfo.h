#pragma once

#include <array>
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

    void Read(void* owner, const Json& value, ReadContext& ctx) const {
        read(*this, owner, value, ctx);
        if (bounded) CheckBounds(owner, ctx);
    }
    // Sets `out` to the field's value.
    void Write(const void* owner, Json& out, WriteContext& ctx) const { write(*this, owner, out, ctx); }
    void Copy(const void* src, void* dst, CloneContext& ctx) const { copy(*this, src, dst, ctx); }

    // What Read, Write and Copy call: functions FieldBuilder makes for the owner's and the field's
    // C++ types, handed the field for its member pointer. Plain functions rather than std::function:
    // every file that declares fields instantiates them, once per field.
    void (*read)(const FieldInfo&, void* owner, const Json&, ReadContext&) = nullptr;
    void (*write)(const FieldInfo&, const void* owner, Json& out, WriteContext&) = nullptr;
    void (*copy)(const FieldInfo&, const void* src, void* dst, CloneContext&) = nullptr;
    // The value's numbers (a float field, a vector's components) into `out` (room for 4); how many.
    int (*numbers)(const FieldInfo&, const void* owner, float* out) = nullptr;
    // The member pointer, kept as its bytes (every pointer to a data member has this size).
    std::array<unsigned char, sizeof(int FieldInfo::*)> member{};
    // Set by FieldBuilder::Within: a value read from a file with a number outside min .. max is refused.
    bool bounded = false;
    float min = 0, max = 0;

    template <class A>
    const A* Attribute() const {
        for (const auto& a : attributes)
            if (auto* t = dynamic_cast<const A*>(a.get())) return t;
        return nullptr;
    }

  private:
    // Refuses, naming the value and the bounds, a value just read with a number outside them.
    void CheckBounds(const void* owner, ReadContext& ctx) const;
};

// Adds `field` to `fields`, or replaces the field of the same name in place; returns where it is.
FieldInfo& AddField(std::vector<FieldInfo>& fields, FieldInfo field);

// Reads, writes and copies every field of `fields` on an owner (a Component* or a record pointer).
void ReadFields(const std::vector<FieldInfo>& fields, void* owner, const Json& object, ReadContext& ctx,
                const std::string& ownerName);
Json WriteFields(const std::vector<FieldInfo>& fields, const void* owner, WriteContext& ctx);
void WriteFields(const std::vector<FieldInfo>& fields, const void* owner, Json& out, WriteContext& ctx);
void CopyFields(const std::vector<FieldInfo>& fields, const void* src, void* dst, CloneContext& ctx);

}  // namespace engine
