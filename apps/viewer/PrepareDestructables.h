#pragma once
// The viewer's edit-time command for breakable objects:
//
//   viewer FILE --prepare-destructables
//
// opens the template FILE as a scene being edited, runs AddEverything and then AddColliderGeneral of
// every EditorDestructable in it (the first child of its object becomes the intact model with a box
// collider, every further child a fragment with a rigid body and a box collider, switched off), and
// writes the template back in the content form. Running it again changes nothing.

#include <string>

namespace engine::content {
class AssetStore;
}

namespace viewer {

// Returns the program's exit code; reports what it did, or what was wrong, on stdout / stderr.
int PrepareDestructables(engine::content::AssetStore& store, const std::string& file);

}  // namespace viewer
