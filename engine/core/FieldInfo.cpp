/*
 * Moves reflected values between an owner and JSON, or between two owners, by walking a field list
 * and calling each field's function pointers. Those cast the void pointer back, so an owner must
 * arrive as the pointer type the list was built for. AddField keeps names unique, so a key matches
 * at most one field.
 */
#include "engine/core/FieldInfo.h"

#include <fmt/format.h>

#include "engine/core/Codec.h"
#include "engine/core/Json.h"

namespace engine {

// The reference points into the vector, so a later append may leave it dangling.
FieldInfo& AddField(std::vector<FieldInfo>& fields, FieldInfo field) {
    for (auto& existing : fields)
        if (existing.name == field.name) {
            existing = std::move(field);
            return existing;
        }
    fields.push_back(std::move(field));
    return fields.back();
}

void FieldInfo::CheckBounds(const void* owner, ReadContext& ctx) const {
    float v[4];
    const int n = numbers(*this, owner, v);
    // The test is negated so that NaN, which fails both comparisons, is refused too.
    for (int i = 0; i < n; ++i)
        if (!(v[i] >= min && v[i] <= max))
            ctx.Fail(fmt::format("{} is outside the range this field allows, {} .. {}", v[i], min, max));
}

void ReadFields(const std::vector<FieldInfo>& fields, void* owner, const Json& object, ReadContext& ctx,
                const std::string& ownerName) {
    if (!object.is_object()) detail::Expected(ctx, "an object of fields", object);
    // Walks the JSON's keys, so a field absent from it keeps the owner's value.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const auto& f : fields)
            if (f.name == it.key()) {
                field = &f;
                break;
            }
        if (!field) {
            ReadContext::Scope scope(ctx, "field '" + it.key() + "'");
            std::string known;
            for (const auto& f : fields)
                known += (known.empty() ? "" : ", ") + f.name;
            // Relies on Fail not returning, since field is null here and is dereferenced below.
            ctx.Fail("unknown field" + (ownerName.empty() ? "" : " of " + ownerName) +
                     (known.empty() ? " (it has no fields)" : " (known: " + known + ")"));
        }
        ReadContext::Scope scope(ctx, "field '" + it.key() + "'");
        field->Read(owner, it.value(), ctx);
    }
}

Json WriteFields(const std::vector<FieldInfo>& fields, const void* owner, WriteContext& ctx) {
    Json out;
    WriteFields(fields, owner, out, ctx);
    return out;
}

void WriteFields(const std::vector<FieldInfo>& fields, const void* owner, Json& out, WriteContext& ctx) {
    // Makes an owner without fields come out as {} rather than null.
    out = Json::object();
    for (const auto& f : fields) {
        Json v;
        f.Write(owner, v, ctx);
        out[f.name] = std::move(v);
    }
}

void CopyFields(const std::vector<FieldInfo>& fields, const void* src, void* dst, CloneContext& ctx) {
    for (const auto& f : fields)
        f.Copy(src, dst, ctx);
}

}  // namespace engine
