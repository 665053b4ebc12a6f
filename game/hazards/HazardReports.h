#pragma once
// What the hazards tell the level they belong to: a fire put out and the money it pays, a cat or a
// hostage brought to the safe zone, a door broken, and on the tutorial level every bump into a hostage
// and every grab of a cat. `Level` implements it. Hazards hold their level as this (the same fields,
// filled from the same content), so they know nothing of the level, which reads them and sits above.

#include "engine/core/Component.h"

namespace engine {
class Transform;
}  // namespace engine

namespace firebrigade {

class Cat;
class Fire;
class HostageController;

class HazardReports : public engine::Component {
  public:
    virtual void DecreaseFire(Fire* fireToRemove) = 0;
    virtual void DecreaseHostage(HostageController* hostageToRemove) = 0;
    virtual void DecreaseCats(Cat* catToRemove) = 0;
    virtual void DecreaseDoors() = 0;
    virtual void NextHostage() = 0;
    virtual void NextCat() = 0;
    // The reward of a fire, paid when its object is destroyed.
    virtual void AddMoney() = 0;
    // Whether this is the tutorial level (the level has a tutorial pointer).
    virtual bool HasTutorial() const = 0;
    // Clears every entry of the tutorial's door list that is `door`; the list keeps its length.
    virtual void ForgetTutorialDoor(const engine::Transform& door) = 0;
};

}  // namespace firebrigade
