#pragma once
// The JSON value type of content files: objects keep their keys in file order.

#include <nlohmann/json.hpp>

#include "engine/core/JsonFwd.h"
