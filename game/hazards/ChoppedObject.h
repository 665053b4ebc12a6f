#pragma once
// A door or other obstacle that the firemen's axes break. So far only the break itself is here, for
// shattering obstacles and tutorial doors; the contacts that start the chopping, the fragments of
// non-shattering obstacles and the layer-8 lock come with the obstacle work.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class Level;

class ChoppedObject : public engine::Component {
  public:
    engine::Ref<Level> lvl;
    int initialCount = 2;
    bool shatter = false;
    bool tutorial = false;
    bool lockedShatter = false;
    int count = 2;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart() { count = initialCount; }
    // Called by a finished chop sequence.
    void DestroyChoppedObject();
};
