#pragma once
// Codecs: how a field of one C++ type is read from JSON, written to JSON and copied. This header has
// the codecs of values (bool, integers, floats, strings, enums, vectors, rotations, colours, events)
// and of std::vector / std::array of anything with a codec; RefCodec.h has references,
// FieldBuilder.h records with a static Reflect and EnumNames.h the names of enums.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/CloneContext.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Event.h"
#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/ReadContext.h"
#include "engine/core/ReflectionFwd.h"
#include "engine/core/WriteContext.h"

namespace engine {

namespace detail {
std::string JsonTypeName(const Json& j);
[[noreturn]] void Expected(ReadContext& ctx, const char* what, const Json& got);
Vector3 ReadVector3(const Json& j, ReadContext& ctx);
// A number that fits a float (a larger one would become infinite); `what` names the expected value.
float ReadFloat(const Json& j, ReadContext& ctx, const char* what);
}  // namespace detail

template <>
struct Codec<bool> {
    static void Read(const Json& j, bool& v, ReadContext& ctx) {
        if (!j.is_boolean()) detail::Expected(ctx, "true or false", j);
        v = j.get<bool>();
    }
    static Json Write(const bool& v, WriteContext&) { return v; }
    static void Copy(const bool& s, bool& d, CloneContext&) { d = s; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            if (j.is_number_unsigned()) {
                const auto u = j.get<uint64_t>();
                if (u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
                    ctx.Fail("integer out of range");
                v = static_cast<T>(u);
                return;
            }
            const auto i = j.get<int64_t>();
            if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
                ctx.Fail("integer out of range");
            v = static_cast<T>(i);
            return;
        }
        detail::Expected(ctx, "an integer", j);
    }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if constexpr (std::is_same_v<T, float>) {
            v = detail::ReadFloat(j, ctx, "a number");
        } else {
            if (!j.is_number()) detail::Expected(ctx, "a number", j);
            const double d = j.get<double>();
            if (!std::isfinite(d)) ctx.Fail("number is not finite");
            v = static_cast<T>(d);
        }
    }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <>
struct Codec<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext& ctx) {
        if (!j.is_string()) detail::Expected(ctx, "a string", j);
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, WriteContext&) { return v; }
    static void Copy(const std::string& s, std::string& d, CloneContext&) { d = s; }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json& j, E& v, ReadContext& ctx) {
        if constexpr (requires { detail::EnumNames<E>::Get(); }) {
            if (j.is_string()) {
                for (const auto& [value, name] : detail::EnumNames<E>::Get())
                    if (j.get<std::string>() == name) {
                        v = value;
                        return;
                    }
                std::string names;
                for (const auto& [value, name] : detail::EnumNames<E>::Get())
                    names += (names.empty() ? "" : ", ") + std::string(name);
                ctx.Fail("unknown value \"" + j.get<std::string>() + "\" (expected one of " + names + ")");
            }
        }
        if (!j.is_number_integer()) detail::Expected(ctx, "an enumeration name or integer", j);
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
    static Json Write(const E& v, WriteContext&) {
        if constexpr (requires { detail::EnumNames<E>::Get(); }) {
            for (const auto& [value, name] : detail::EnumNames<E>::Get())
                if (value == v) return name;
        }
        return static_cast<int64_t>(v);
    }
    static void Copy(const E& s, E& d, CloneContext&) { d = s; }
};

template <>
struct Codec<Vector3> {
    static void Read(const Json& j, Vector3& v, ReadContext& ctx) { v = detail::ReadVector3(j, ctx); }
    static Json Write(const Vector3& v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
    static void Copy(const Vector3& s, Vector3& d, CloneContext&) { d = s; }
};

template <class V>
struct FloatArrayCodec {
    static constexpr int N = sizeof(V) / sizeof(float);
    static void Read(const Json& j, V& v, ReadContext& ctx) {
        if (!j.is_array() || j.size() != N)
            detail::Expected(ctx, N == 2 ? "an array of 2 numbers" : "an array of 4 numbers", j);
        float* out = reinterpret_cast<float*>(&v);
        for (int i = 0; i < N; ++i)
            out[i] = detail::ReadFloat(j[i], ctx, "a number in the array");
    }
    static Json Write(const V& v, WriteContext&) {
        const float* in = reinterpret_cast<const float*>(&v);
        Json out = Json::array();
        for (int i = 0; i < N; ++i)
            out.push_back(in[i]);
        return out;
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
    static Json Write(const Quaternion& v, WriteContext&) {
        const Vector3 e = math::ToEuler(v);
        return Json::array({e.x, e.y, e.z});
    }
    static void Copy(const Quaternion& s, Quaternion& d, CloneContext&) { d = s; }
};

// Events are wired at run time, never stored.
template <>
struct Codec<Event> {
    static void Read(const Json&, Event&, ReadContext&) {}
    static Json Write(const Event&, WriteContext&) { return nullptr; }
    static void Copy(const Event&, Event&, CloneContext&) {}
};

template <class T>
struct Codec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, ReadContext& ctx) {
        if (!j.is_array()) detail::Expected(ctx, "an array", j);
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope scope(ctx, "[" + std::to_string(i) + "]");
            Codec<T>::Read(j[i], v[i], ctx);
        }
    }
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json out = Json::array();
        for (const auto& e : v)
            out.push_back(Codec<T>::Write(e, ctx));
        return out;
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
        if (!j.is_array() || j.size() != N)
            detail::Expected(ctx, ("an array of " + std::to_string(N) + " elements").c_str(), j);
        for (size_t i = 0; i < N; ++i) {
            ReadContext::Scope scope(ctx, "[" + std::to_string(i) + "]");
            Codec<T>::Read(j[i], v[i], ctx);
        }
    }
    static Json Write(const std::array<T, N>& v, WriteContext& ctx) {
        Json out = Json::array();
        for (const auto& e : v)
            out.push_back(Codec<T>::Write(e, ctx));
        return out;
    }
    static void Copy(const std::array<T, N>& s, std::array<T, N>& d, CloneContext& ctx) {
        for (size_t i = 0; i < N; ++i)
            Codec<T>::Copy(s[i], d[i], ctx);
    }
};

}  // namespace engine
