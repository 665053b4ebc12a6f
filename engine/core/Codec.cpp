/*
 * Does the JSON work behind the codec templates, so that code using them needs only the declared
 * name of the JSON type. The Read functions test a value's kind, then its range, and convert last;
 * a failure goes through the ReadContext and does not return, so the code after a check may rely
 * on it. The small queries and setters let the templates walk and build values without seeing the
 * library. Writing an array takes SetArray first, then At for each slot.
 */
#include "engine/core/Codec.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "engine/core/Json.h"

namespace engine {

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

// Builds messages such as "expected an integer, got a string". It is declared noreturn, which
// holds only as long as ctx.Fail does not return.
void Expected(ReadContext& ctx, const char* what, const Json& got) {
    ctx.Fail(std::string("expected ") + what + ", got " + JsonTypeName(got));
}

Vector3 ReadVector3(const Json& j, ReadContext& ctx) {
    if (!j.is_array() || j.size() != 3) Expected(ctx, "an array of 3 numbers", j);
    Vector3 v;
    for (int i = 0; i < 3; ++i)
        v[i] = ReadFloat(j[i], ctx, "a number in the array");
    return v;
}

float ReadFloat(const Json& j, ReadContext& ctx, const char* what) {
    if (!j.is_number()) Expected(ctx, what, j);
    const double d = j.get<double>();
    if (!std::isfinite(d)) ctx.Fail("number is not finite");
    // 1e39 is finite as a double, yet above the float maximum of about 3.4e38, so the check before
    // this one lets it through.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        ctx.Fail(fmt::format("{} is too large for a float", d));
    return static_cast<float>(d);
}

double ReadDouble(const Json& j, ReadContext& ctx) {
    if (!j.is_number()) Expected(ctx, "a number", j);
    const double d = j.get<double>();
    if (!std::isfinite(d)) ctx.Fail("number is not finite");
    return d;
}

int64_t ReadSigned(const Json& j, ReadContext& ctx, int64_t min, int64_t max) {
    if (!j.is_number_integer()) Expected(ctx, "an integer", j);
    // Compared as unsigned, since a value above the int64_t maximum would turn negative if cast
    // first. min is not tested on this path, so it must be zero or less. For int8_t, 200 exceeds
    // 127 and fails.
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(max)) ctx.Fail("integer out of range");
        return static_cast<int64_t>(u);
    }
    const auto i = j.get<int64_t>();
    if (i < min || i > max) ctx.Fail("integer out of range");
    return i;
}

uint64_t ReadUnsigned(const Json& j, ReadContext& ctx, uint64_t max) {
    if (!j.is_number_integer()) Expected(ctx, "an integer", j);
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        if (u > max) ctx.Fail("integer out of range");
        return u;
    }
    const auto i = j.get<int64_t>();
    // The sign is tested first: -1 cast to uint64_t becomes 18446744073709551615, which would pass
    // when max is the full 64-bit range.
    if (i < 0 || static_cast<uint64_t>(i) > max) ctx.Fail("integer out of range");
    return static_cast<uint64_t>(i);
}

bool IsNull(const Json& j) {
    return j.is_null();
}
bool IsString(const Json& j) {
    return j.is_string();
}
bool IsInteger(const Json& j) {
    return j.is_number_integer();
}
bool IsArray(const Json& j) {
    return j.is_array();
}
bool IsObject(const Json& j) {
    return j.is_object();
}
bool IsReference(const Json& j) {
    return j.is_object() && (j.contains("ref") || j.contains("asset"));
}
size_t Size(const Json& j) {
    return j.size();
}
const Json& At(const Json& j, size_t index) {
    return j[index];
}
Json& At(Json& j, size_t index) {
    return j[index];
}
// The reference points into j, so it must not outlive that value; get_ref throws for anything but
// a string.
const std::string& StringOf(const Json& j) {
    return j.get_ref<const std::string&>();
}

void SetNull(Json& out) {
    out = nullptr;
}
void SetBool(Json& out, bool v) {
    out = v;
}
void SetSigned(Json& out, int64_t v) {
    out = v;
}
void SetUnsigned(Json& out, uint64_t v) {
    out = v;
}
void SetFloat(Json& out, double v) {
    out = v;
}
void SetString(Json& out, const char* text) {
    out = text;
}
void SetString(Json& out, const std::string& text) {
    out = text;
}
void SetFloats(Json& out, const float* values, size_t count) {
    out = Json::array();
    for (size_t i = 0; i < count; ++i)
        out.push_back(values[i]);
}
void SetArray(Json& out, size_t size) {
    out = Json::array();
    // The new slots are null and all exist before any is written, so references from At are not
    // moved by later growth.
    out.get_ref<Json::array_t&>().resize(size);
}
void SetReference(Json& out, WriteContext& ctx, const Object* target) {
    out = ctx.ReferenceTo(target);
}

}  // namespace detail

void Codec<bool>::Read(const Json& j, bool& v, ReadContext& ctx) {
    if (!j.is_boolean()) detail::Expected(ctx, "true or false", j);
    v = j.get<bool>();
}

void Codec<std::string>::Read(const Json& j, std::string& v, ReadContext& ctx) {
    if (!j.is_string()) detail::Expected(ctx, "a string", j);
    v = j.get<std::string>();
}

}  // namespace engine
