#pragma once
// The JSON value type of content files: objects keep their keys in file order.

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

}  // namespace engine
