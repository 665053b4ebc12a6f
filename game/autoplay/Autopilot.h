#pragma once
// Plays a level by itself with the fire engine's stick only, as a player would. Each frame it chooses
// a goal and steers there along the nav mesh (straight without one):
//
//   - on the tutorial level, whatever the tutorial pointer shows, as long as there is something to do
//     there (the pointer also shows the safe zone when nobody is to be brought in, and a hostage that
//     already follows someone), and a hostage waiting close by before the zone; otherwise, and on every
//     other level:
//   - the nearest fire that is not ending: the engine stands on it so that the crew settles into it;
//   - the nearest waiting hostage, or waiting cat while a fireman's hand is free: the engine drives so
//     that one fireman's slot passes over it, and he bumps into it;
//   - the safe zone, once nothing is left to fetch and someone follows or is carried; while a hostage
//     falls behind his fireman the engine waits for him.
//
// An obstacle that stands on the way (a door, a crate, a locked gate) becomes the goal first: the
// engine stops in front of a door so that the crew stands in its chop zone, and pushes into a crate or
// gate so that the crew bumps into it. When the level is won it writes "level N won" to the log, once,
// and centres the stick.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/crew/Joystick.h"
#include "game/flow/GameData.h"

namespace engine {
class Scene;
}

namespace firebrigade {

class Cat;
class ChoppedObject;
class Fire;
class HostageController;
class Level;
class SafeZone;

// What the autopilot heads for in one frame.
struct AutopilotGoal {
    enum class Kind { None, Fire, Obstacle, Pick, SafeZone, Wait };
    Kind kind = Kind::None;
    engine::Vector3 point{0, 0, 0};       // where the engine's centre should go
    engine::Ref<engine::Component> what;  // the fire, obstacle, hostage, cat or zone
    bool push = false;                    // keep driving into it instead of stopping on `point`
};

class Autopilot : public engine::Component {
  public:
    engine::Ref<Level> level;        // found in the scene when not set
    engine::Ref<Joystick> joystick;  // the fire engine's when not set
    float arriveDistance = 0.03f;    // the engine stops this close to its goal
    float slowDistance = 0.4f;       // within this the stick is tilted less and less
    float minTilt = 0.25f;
    float leadTilt = 0.7f;        // the most tilt while hostages follow, so that they keep up
    float pushTilt = 0.5f;        // into a crate or a gate
    float doorStandOff = 0.32f;   // the engine's centre before a door's face, the crew in its chop zone
    float lagDistance = 0.9f;     // a hostage this far from his fireman is waited for
    float nearbyDistance = 1.5f;  // a waiting hostage this close is fetched before the zone

    static void Reflect(engine::TypeBuilder& b);

    // What a player would buy with the stored money before the next level: a fireman while the crew
    // is below 10 and not ahead of the hose by more than three, otherwise a faster fire fight; nothing
    // below the price.
    enum class Upgrade { None, FireMan, FireFightSpeed };
    static constexpr int kWantedCrew = 10;
    static Upgrade UpgradeToBuy(const GameData& stored);

    // Adds an autopilot to a scene that holds a level; other scenes are left alone. Meant for the
    // engine's scene-loaded hooks.
    static void Attach(engine::Scene& scene);

    void OnStart();
    void OnFrame();

    // The fire it heads for: the nearest one of the level's list that is not ending; null when none.
    Fire* Target() const;
    // This frame's goal, obstacles on the way included.
    AutopilotGoal Choose();
    // The stick's (horizontal, vertical) for a wish to travel along world `direction` (x, z used).
    static engine::Vector2 AxesFor(const engine::Vector3& direction);

    // Who still needs the crew: hostages nobody leads yet, cats nobody carries yet.
    std::vector<HostageController*> WaitingHostages() const;
    std::vector<Cat*> WaitingCats() const;
    // Hostages on the way to the zone behind a fireman, and cats in a fireman's hand.
    std::vector<HostageController*> Followers() const;
    std::vector<Cat*> CarriedCats() const;
    // The indices of the firemen (and their slots) whose hands are free.
    std::vector<int> FreeCarriers() const;

  private:
    // Reports the win once; true while the level is won.
    bool ReportWin();
    AutopilotGoal General();
    // The goal for what the tutorial points at; Kind::None when there is nothing to do there.
    AutopilotGoal ForPointer(engine::Transform& target);
    AutopilotGoal FireGoal(Fire& fire) const;
    AutopilotGoal PickGoal(engine::Component& who, bool cat);
    AutopilotGoal ZoneGoal();
    // Where to go back to for a hostage who has fallen behind: where his fireman's slot lies on that
    // fireman when he is held up away from it, otherwise onto the hostage.
    engine::Vector3 RegroupPoint(const HostageController& h) const;
    // Where to head for, leading hostages to `to`: a little way ahead of the hindmost along his way.
    engine::Vector3 LeadPoint(const engine::Vector3& to) const;
    AutopilotGoal ObstacleGoal(ChoppedObject& obstacle);
    // Where to press against a shattering obstacle so that a fireman bumps into it.
    AutopilotGoal PushGoal(ChoppedObject& obstacle);
    // An obstacle's blocking box seen from above: its centre and half extents along X and Z.
    struct Footprint {
        engine::Vector3 centre, half;
    };
    static Footprint FootprintOf(const ChoppedObject& obstacle);
    // The first standing obstacle along the way to `to`, or null.
    ChoppedObject* Blocker(const engine::Vector3& from, const engine::Vector3& to,
                           const engine::Component* goal);
    static bool Standing(const ChoppedObject& obstacle);
    static float Radius(const ChoppedObject& obstacle);
    void Steer(const AutopilotGoal& goal);
    engine::Vector3 NextWaypoint(const engine::Vector3& from, const engine::Vector3& to);
    SafeZone* Zone() const;
    // The length of the way along the nav mesh (straight without one).
    float WayLength(const engine::Vector3& from, const engine::Vector3& to) const;
    // The one of `among` nearest along the way, what it heads for already given an advantage.
    engine::Component* Nearest(const engine::Vector3& from,
                               const std::vector<engine::Component*>& among) const;
    bool Leading() const;
    // The engine has stood about where it is for a while although steered.
    bool Stalled() const;

    std::vector<engine::Vector3> corners_;
    engine::Ref<engine::Component> heading_;  // the fire or the one to fetch it heads for
    bool reported_ = false;
    // The pick under way: whom, with which slot, from which side, and since when the engine waits.
    engine::Ref<engine::Component> picking_;
    int pickSlot_ = -1;
    engine::Vector3 pickFrom_{0, 0, 0};
    float pickArrived_ = -1;
    float pickNear_ = -1;
    // What is done about a hostage who has fallen behind, since when, and for whom when going back.
    enum class Lag { None, Waiting, DrivingOn, GoingBack };
    Lag lag_ = Lag::None;
    float lagSince_ = 0;
    engine::Ref<engine::Component> lagFor_;  // when the engine came near the one it fetches
    struct Skip {
        engine::Ref<engine::Component> who;
        float until;
    };
    std::vector<Skip> skipped_;                // left for a while after a long try
    size_t leftAtSkip_ = 0;                    // hostages and cats still in the level's lists
    engine::Ref<engine::Component> blocking_;  // the obstacle in the way last frame
    // The scene's obstacles and safe zone, as of when it held `lookedUpAt_` objects.
    const std::vector<engine::Ref<ChoppedObject>>& Obstacles() const;
    mutable std::vector<engine::Ref<ChoppedObject>> obstacles_;
    mutable engine::Ref<SafeZone> zone_;
    mutable size_t lookedUpAt_ = static_cast<size_t>(-1);
    // The obstacle being pressed against, and since when.
    engine::Ref<engine::Component> pushing_;
    float pushSince_ = 0;
    size_t pushTurn_ = 0;
    bool pressing_ = false;  // at the place: pressing into the obstacle
    engine::Vector3 stillAt_{0, 0, 0};
    float stillSince_ = 0;
};

}  // namespace firebrigade
