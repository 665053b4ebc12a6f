#pragma once

#include "engine/core/JsonFwd.h"

namespace engine {

class Object;

// What the writer of a file knows: how to name a reference to another object.
class WriteContext {
  public:
    virtual ~WriteContext() = default;
    // The JSON form of a reference to `target` ({"ref": id} or {"asset": path}); null for none.
    virtual Json ReferenceTo(const Object* target) = 0;
};

}  // namespace engine
