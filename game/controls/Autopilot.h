#pragma once
// Plays a level by itself: steers the fire engine's stick towards the nearest fire that still needs
// the crew, along the nav mesh when the scene has one (straight otherwise), stops on it so that the
// crew settles into the flames, and moves on once the fire is ending. When the level is won it
// writes "level N won" to the log, once, and centres the stick.
//
// Fires only: cats and hostages need the carrier and the safe zone, which it does not plan for.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "game/crew/Joystick.h"

class Fire;
class Level;
namespace engine {
class Scene;
}

class Autopilot : public engine::Component {
  public:
    engine::Ref<Level> level;        // found in the scene when not set
    engine::Ref<Joystick> joystick;  // the fire engine's when not set
    float arriveDistance = 0.03f;    // the engine stops this close to the fire's centre
    float slowDistance = 0.4f;       // within this the stick is tilted less and less
    float minTilt = 0.25f;

    static void Reflect(engine::TypeBuilder& b);

    // Adds an autopilot to a scene that holds a level; other scenes are left alone. Meant for the
    // engine's scene-loaded hooks.
    static void Attach(engine::Scene& scene);

    void OnStart();
    void OnFrame();

    // The fire it heads for: the nearest one of the level's list that is not ending; null when none.
    Fire* Target() const;
    // The stick's (horizontal, vertical) for a wish to travel along world `direction` (x, z used).
    static engine::Vector2 AxesFor(const engine::Vector3& direction);

  private:
    engine::Vector3 NextWaypoint(const engine::Vector3& from, const engine::Vector3& to);

    std::vector<engine::Vector3> corners_;
    bool reported_ = false;
};
