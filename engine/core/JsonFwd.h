#pragma once
// The name of the JSON value type of content files, for a header that only passes values along
// (declares functions that take or return one). Code that looks into a value includes Json.h.

#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

}  // namespace engine
