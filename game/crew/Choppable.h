#pragma once
// What a fireman's axe works on, as the crew sees it: something that breaks when his chop sequence
// ends. The obstacles (ChoppedObject) implement it, so the crew calls them without depending on them.

#include "engine/core/Component.h"

namespace firebrigade {

class Choppable : public engine::Component {
  public:
    // Called by a finished chop sequence; may run more than once for one obstacle.
    virtual void DestroyChoppedObject() = 0;
};

}  // namespace firebrigade
