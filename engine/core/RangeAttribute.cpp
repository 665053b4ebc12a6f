/*
 * Turns the two limits of the attribute into readable text.
 */
#include "engine/core/RangeAttribute.h"

#include <fmt/format.h>

namespace engine {

std::string RangeAttribute::Describe() const {
    return fmt::format("range {} .. {}", Min, Max);
}

}  // namespace engine
