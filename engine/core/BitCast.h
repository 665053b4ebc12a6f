#pragma once
// The one place that brings in std::bit_cast, so a standard library without it (the browser build's)
// needs a change here only. Use engine::BitCast<To>(from).

#include <bit>
#include <cstring>
#include <type_traits>

namespace engine {

#if defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
    return std::bit_cast<To>(from);
}
#else
// The same contract as std::bit_cast, though not usable in constant expressions.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) To BitCast(const From& from)
noexcept {
    static_assert(std::is_default_constructible_v<To>, "BitCast needs a default-constructible result");
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}
#endif

}  // namespace engine
