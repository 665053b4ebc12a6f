#pragma once
// Codecs: how a field of one C++ type is read from JSON, written to JSON and copied. This header has
// the codecs of values (bool, integers, floats, strings, enums, vectors, rotations, colours, events)
// and of std::vector / std::array of anything with a codec; RefCodec.h has references,
// FieldBuilder.h records with a static Reflect and EnumNames.h the names of enums.
//
// A codec is three static functions:
//   static void Read(const Json& j, T& v, ReadContext& ctx);     // ctx.Fail / detail::Expected on bad input
//   static void Write(const T& v, Json& out, WriteContext& ctx); // sets `out` to the whole value
//   static void Copy(const T& src, T& dst, CloneContext& ctx);
// The JSON work is done out of line (Codec.cpp and the detail functions below), so that the files that
// declare fields need only the name of the JSON type: the JSON library is the largest header of the
// build, and instantiating its templates in every such file cost more than the rest of the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/CloneContext.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Event.h"
#include "engine/core/JsonFwd.h"
#include "engine/core/Math.h"
#include "engine/core/ReadContext.h"
#include "engine/core/ReflectionFwd.h"
#include "engine/core/WriteContext.h"

namespace engine {

class Object;

namespace detail {
std::string JsonTypeName(const Json& j);
[[noreturn]] void Expected(ReadContext& ctx, const char* what, const Json& got);
Vector3 ReadVector3(const Json& j, ReadContext& ctx);
// A number that fits a float (a larger one would become infinite); `what` names the expected value.
float ReadFloat(const Json& j, ReadContext& ctx, const char* what);
// A finite number.
double ReadDouble(const Json& j, ReadContext& ctx);
// An integer in [min, max]: "integer out of range" outside, "expected an integer" for anything else.
int64_t ReadSigned(const Json& j, ReadContext& ctx, int64_t min, int64_t max);
uint64_t ReadUnsigned(const Json& j, ReadContext& ctx, uint64_t max);

// What the templates below ask of a value and how they build one.
bool IsNull(const Json& j);
bool IsString(const Json& j);
bool IsInteger(const Json& j);
bool IsArray(const Json& j);
bool IsObject(const Json& j);
// {"ref": ...} or {"asset": ...}
bool IsReference(const Json& j);
size_t Size(const Json& j);
const Json& At(const Json& j, size_t index);
Json& At(Json& j, size_t index);
const std::string& StringOf(const Json& j);
void SetNull(Json& out);
void SetBool(Json& out, bool v);
void SetSigned(Json& out, int64_t v);
void SetUnsigned(Json& out, uint64_t v);
void SetFloat(Json& out, double v);
void SetString(Json& out, const char* text);
void SetString(Json& out, const std::string& text);
// An array of the numbers.
void SetFloats(Json& out, const float* values, size_t count);
// An array of `size` nulls, for the elements to be written into.
void SetArray(Json& out, size_t size);
// The form `ctx` gives a reference to `target`.
void SetReference(Json& out, WriteContext& ctx, const Object* target);
}  // namespace detail

template <>
struct Codec<bool> {
    static void Read(const Json& j, bool& v, ReadContext& ctx);
    static void Write(const bool& v, Json& out, WriteContext&) { detail::SetBool(out, v); }
    static void Copy(const bool& s, bool& d, CloneContext&) { d = s; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if constexpr (std::is_signed_v<T>)
            v = static_cast<T>(
                detail::ReadSigned(j, ctx, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        else
            v = static_cast<T>(detail::ReadUnsigned(j, ctx, std::numeric_limits<T>::max()));
    }
    static void Write(const T& v, Json& out, WriteContext&) {
        if constexpr (std::is_signed_v<T>)
            detail::SetSigned(out, v);
        else
            detail::SetUnsigned(out, v);
    }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if constexpr (std::is_same_v<T, float>)
            v = detail::ReadFloat(j, ctx, "a number");
        else
            v = static_cast<T>(detail::ReadDouble(j, ctx));
    }
    static void Write(const T& v, Json& out, WriteContext&) { detail::SetFloat(out, static_cast<double>(v)); }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <>
struct Codec<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext& ctx);
    static void Write(const std::string& v, Json& out, WriteContext&) { detail::SetString(out, v); }
    static void Copy(const std::string& s, std::string& d, CloneContext&) { d = s; }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json& j, E& v, ReadContext& ctx) {
        if constexpr (requires { detail::EnumNames<E>::Get(); }) {
            if (detail::IsString(j)) {
                const std::string& text = detail::StringOf(j);
                for (const auto& [value, name] : detail::EnumNames<E>::Get())
                    if (text == name) {
                        v = value;
                        return;
                    }
                std::string names;
                for (const auto& [value, name] : detail::EnumNames<E>::Get())
                    names += (names.empty() ? "" : ", ") + std::string(name);
                ctx.Fail("unknown value \"" + text + "\" (expected one of " + names + ")");
            }
        }
        if (!detail::IsInteger(j)) detail::Expected(ctx, "an enumeration name or integer", j);
        using U = std::underlying_type_t<E>;
        U u{};
        Codec<U>::Read(j, u, ctx);
        v = static_cast<E>(u);
        // An integer stands for a named value; only flags combine into values without names.
        if constexpr (requires { detail::EnumNames<E>::Get(); }) {
            if constexpr (!detail::EnumIsFlags<E>::value) {
                std::string names;
                for (const auto& [value, name] : detail::EnumNames<E>::Get()) {
                    if (value == v) return;
                    names += (names.empty() ? "" : ", ") + std::string(name) + " (" +
                             std::to_string(static_cast<int64_t>(value)) + ")";
                }
                ctx.Fail("value " + std::to_string(static_cast<int64_t>(u)) +
                         " has no name (expected one of " + names + ")");
            }
        }
    }
    static void Write(const E& v, Json& out, WriteContext&) {
        if constexpr (requires { detail::EnumNames<E>::Get(); }) {
            for (const auto& [value, name] : detail::EnumNames<E>::Get())
                if (value == v) {
                    detail::SetString(out, name);
                    return;
                }
        }
        detail::SetSigned(out, static_cast<int64_t>(v));
    }
    static void Copy(const E& s, E& d, CloneContext&) { d = s; }
};

template <>
struct Codec<Vector3> {
    static void Read(const Json& j, Vector3& v, ReadContext& ctx) { v = detail::ReadVector3(j, ctx); }
    static void Write(const Vector3& v, Json& out, WriteContext&) { detail::SetFloats(out, &v.x, 3); }
    static void Copy(const Vector3& s, Vector3& d, CloneContext&) { d = s; }
};

// Values stored as a fixed number of floats: an array of exactly that many numbers.
template <class V>
struct FloatArrayCodec {
    static constexpr int N = sizeof(V) / sizeof(float);
    static void Read(const Json& j, V& v, ReadContext& ctx) {
        if (!detail::IsArray(j) || detail::Size(j) != N)
            detail::Expected(ctx, N == 2 ? "an array of 2 numbers" : "an array of 4 numbers", j);
        float* out = reinterpret_cast<float*>(&v);
        for (int i = 0; i < N; ++i)
            out[i] = detail::ReadFloat(detail::At(j, i), ctx, "a number in the array");
    }
    static void Write(const V& v, Json& out, WriteContext&) {
        detail::SetFloats(out, reinterpret_cast<const float*>(&v), N);
    }
    static void Copy(const V& s, V& d, CloneContext&) { d = s; }
};
template <>
struct Codec<Vector2> : FloatArrayCodec<Vector2> {};
template <>
struct Codec<Vector4> : FloatArrayCodec<Vector4> {};
template <>
struct Codec<Color> : FloatArrayCodec<Color> {};

// Rotations are written as Euler angles in degrees.
template <>
struct Codec<Quaternion> {
    static void Read(const Json& j, Quaternion& v, ReadContext& ctx) {
        v = math::FromEuler(detail::ReadVector3(j, ctx));
    }
    static void Write(const Quaternion& v, Json& out, WriteContext&) {
        const Vector3 e = math::ToEuler(v);
        detail::SetFloats(out, &e.x, 3);
    }
    static void Copy(const Quaternion& s, Quaternion& d, CloneContext&) { d = s; }
};

// Events are wired at run time, never stored.
template <>
struct Codec<Event> {
    static void Read(const Json&, Event&, ReadContext&) {}
    static void Write(const Event&, Json& out, WriteContext&) { detail::SetNull(out); }
    static void Copy(const Event&, Event&, CloneContext&) {}
};

template <class T>
struct Codec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, ReadContext& ctx) {
        if (!detail::IsArray(j)) detail::Expected(ctx, "an array", j);
        const size_t size = detail::Size(j);
        v.clear();
        v.resize(size);
        for (size_t i = 0; i < size; ++i) {
            ReadContext::Scope scope(ctx, "[" + std::to_string(i) + "]");
            Codec<T>::Read(detail::At(j, i), v[i], ctx);
        }
    }
    static void Write(const std::vector<T>& v, Json& out, WriteContext& ctx) {
        detail::SetArray(out, v.size());
        for (size_t i = 0; i < v.size(); ++i)
            Codec<T>::Write(v[i], detail::At(out, i), ctx);
    }
    static void Copy(const std::vector<T>& s, std::vector<T>& d, CloneContext& ctx) {
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            Codec<T>::Copy(s[i], d[i], ctx);
    }
};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
    static void Read(const Json& j, std::array<T, N>& v, ReadContext& ctx) {
        if (!detail::IsArray(j) || detail::Size(j) != N)
            detail::Expected(ctx, ("an array of " + std::to_string(N) + " elements").c_str(), j);
        for (size_t i = 0; i < N; ++i) {
            ReadContext::Scope scope(ctx, "[" + std::to_string(i) + "]");
            Codec<T>::Read(detail::At(j, i), v[i], ctx);
        }
    }
    static void Write(const std::array<T, N>& v, Json& out, WriteContext& ctx) {
        detail::SetArray(out, N);
        for (size_t i = 0; i < N; ++i)
            Codec<T>::Write(v[i], detail::At(out, i), ctx);
    }
    static void Copy(const std::array<T, N>& s, std::array<T, N>& d, CloneContext& ctx) {
        for (size_t i = 0; i < N; ++i)
            Codec<T>::Copy(s[i], d[i], ctx);
    }
};

}  // namespace engine
