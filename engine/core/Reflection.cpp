/*
 * Moves reflected fields between objects and JSON, and from one object to another, driven by a
 * list of FieldInfo whose read, write and copy functions do the work for each type. ReadFields
 * walks the keys of the JSON, so a field that the file leaves out keeps its value, while an
 * unknown key is an error.
 */
#include "engine/core/Reflection.h"

#include <fmt/format.h>

namespace engine {

std::string RangeAttribute::Describe() const {
    return fmt::format("range {} .. {}", Min, Max);
}

void ReadContext::Fail(const std::string& message) const {
    throw ContentError(Where() + ": " + message);
}

std::string ReadContext::Where() const {
    std::string out;
    for (const auto& part : location) {
        if (!out.empty() && !part.empty() && part[0] != '[') out += ": ";
        out += part;
    }
    return out;
}

namespace detail {

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

// Does not return, because Fail throws; callers go on to use the value right after their check.
void Expected(ReadContext& ctx, const char* what, const Json& got) {
    ctx.Fail(std::string("expected ") + what + ", got " + JsonTypeName(got));
}

Vector3 ReadVector3(const Json& j, ReadContext& ctx) {
    if (!j.is_array() || j.size() != 3) Expected(ctx, "an array of 3 numbers", j);
    Vector3 v;
    for (int i = 0; i < 3; ++i) {
        // Integers pass too, so [0, 1, 0] is as good as [0.0, 1.0, 0.0].
        if (!j[i].is_number()) Expected(ctx, "a number in the array", j[i]);
        v[i] = j[i].get<float>();
    }
    return v;
}

}  // namespace detail

// The owner is untyped, so it must be of the type the field list was built for. A failure part way
// leaves the fields read so far already changed.
void ReadFields(const std::vector<FieldInfo>& fields, void* owner, const Json& object, ReadContext& ctx,
                const std::string& ownerName) {
    if (!object.is_object()) detail::Expected(ctx, "an object of fields", object);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const auto& f : fields)
            if (f.name == it.key()) {
                field = &f;
                break;
            }
        if (!field) {
            // Pushed before Fail so that the message names the offending key; the known names are
            // listed after it.
            ReadContext::Scope scope(ctx, "field '" + it.key() + "'");
            std::string known;
            for (const auto& f : fields)
                known += (known.empty() ? "" : ", ") + f.name;
            ctx.Fail("unknown field" + (ownerName.empty() ? "" : " of " + ownerName) +
                     (known.empty() ? " (it has no fields)" : " (known: " + known + ")"));
        }
        ReadContext::Scope scope(ctx, "field '" + it.key() + "'");
        field->read(owner, it.value(), ctx);
    }
}

// Writes each field whatever its value, so one that still has its default appears in the output as
// well.
Json WriteFields(const std::vector<FieldInfo>& fields, const void* owner, WriteContext& ctx) {
    Json out = Json::object();
    for (const auto& f : fields) {
        Json v = f.write(owner, ctx);
        out[f.name] = std::move(v);
    }
    return out;
}

// Both pointers must be of the type that the list describes.
void CopyFields(const std::vector<FieldInfo>& fields, const void* src, void* dst, CloneContext& ctx) {
    for (const auto& f : fields)
        f.copy(src, dst, ctx);
}

}  // namespace engine
