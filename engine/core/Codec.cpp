/*
 * Shared helpers for reading JSON values that report a mismatch through the ReadContext, so the
 * message carries the current location. ReadVector3 reads its parts with ReadFloat, and both name
 * what they found through Expected.
 */
#include "engine/core/Codec.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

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

void Expected(ReadContext& ctx, const char* what, const Json& got) {
    ctx.Fail(std::string("expected ") + what + ", got " + JsonTypeName(got));
}

Vector3 ReadVector3(const Json& j, ReadContext& ctx) {
    // The size is checked first, so the loop can index three elements.
    if (!j.is_array() || j.size() != 3) Expected(ctx, "an array of 3 numbers", j);
    Vector3 v;
    for (int i = 0; i < 3; ++i)
        v[i] = ReadFloat(j[i], ctx, "a number in the array");
    return v;
}

float ReadFloat(const Json& j, ReadContext& ctx, const char* what) {
    if (!j.is_number()) Expected(ctx, what, j);
    // Read as a double so that the range can be tested before narrowing: 1e39 is refused because a
    // float ends near 3.4e38, and converting it would be undefined behaviour.
    const double d = j.get<double>();
    if (!std::isfinite(d)) ctx.Fail("number is not finite");
    if (std::fabs(d) > std::numeric_limits<float>::max())
        ctx.Fail(fmt::format("{} is too large for a float", d));
    return static_cast<float>(d);
}

}  // namespace detail

}  // namespace engine
