#pragma once
// Edit-time preparation of a `Destructable` on the same object, whose first child is the intact
// model and whose further children are the fragments. Nothing in the game calls it; the viewer's
// `prepare-destructables` command runs both operations on a template file and writes it back.

#include "engine/core/Component.h"

namespace firebrigade {

class Destructable;

class EditorDestructable : public engine::Component {
  public:
    engine::Ref<Destructable> destructable;

    static void Reflect(engine::TypeBuilder& b);

    // Child 0 becomes the main part; every further child gets a rigid body and a box collider, joins
    // the parts in child order and is switched off. Running it again prepares nothing twice: a child
    // that already has a body or a box keeps it, and the parts list is made anew.
    void AddEverything();
    // Gives the main part a box collider, unless it has one.
    void AddColliderGeneral();
};

}  // namespace firebrigade
