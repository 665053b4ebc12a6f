#pragma once
// The names an enum is stored with in content files. An enum's header registers them next to the
// enum, so that every file that reads or writes a field of that type sees the same names.

#include <type_traits>
#include <utility>
#include <vector>

namespace engine::detail {

template <class E>
struct EnumNames;  // specialised by ENGINE_ENUM_NAMES
template <class E>
struct EnumIsFlags : std::false_type {};  // specialised by ENGINE_ENUM_FLAGS

}  // namespace engine::detail

// Registers the names an enum is written with:  ENGINE_ENUM_NAMES(GroundStyle, {{Flat, "Flat"}, ...})
#define ENGINE_ENUM_NAMES(E, ...)                                                    \
    template <>                                                                      \
    struct engine::detail::EnumNames<E> {                                            \
        static const std::vector<std::pair<E, const char*>>& Get() {                 \
            static const std::vector<std::pair<E, const char*>> names = __VA_ARGS__; \
            return names;                                                            \
        }                                                                            \
    }

// Marks an enum with names as bit flags: any combination of them is a value, stored as its integer.
#define ENGINE_ENUM_FLAGS(E) \
    template <>              \
    struct engine::detail::EnumIsFlags<E> : std::true_type {}
