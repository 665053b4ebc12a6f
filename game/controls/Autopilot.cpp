/*
 * Turns the state of the level into one goal per frame and the goal into a tilt of the stick.
 * Choose takes what the tutorial points at, or else fires, then people to pick up, then the safe
 * zone, and may put a wait or an obstacle in front of it. Steer then drives along the nav mesh,
 * writing nothing but the joystick's axes. Goals are worked out anew each frame; what lasts
 * between frames is the pick in progress (who, which slot, from where, since when) and whether the
 * win was reported.
 */
#include "game/controls/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/flow/Level.h"
#include "game/hazards/Cat.h"
#include "game/hazards/ChoppedObject.h"
#include "game/hazards/Destructable.h"
#include "game/hazards/Fire.h"
#include "game/hazards/Grab.h"
#include "game/hazards/HostageController.h"
#include "game/hazards/SafeZone.h"
#include "game/screens/Tutorial.h"

namespace {

using engine::Vector3;

// Height is ignored: from (0, 5, 0) to (3, 0, 4) is 5.
float FlatDistance(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

Vector3 Flat(const Vector3& v) {
    return {v.x, 0, v.z};
}

// Gives the zero vector for points that nearly coincide, instead of dividing by almost nothing;
// Steer tests for it.
Vector3 FlatDirection(const Vector3& from, const Vector3& to) {
    const Vector3 d = Flat(to - from);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    return length > 1e-5f ? d / length : Vector3(0);
}

// Flat distance from `p` to the segment a-b.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    // Projects p onto the line and clamps to the ends. For a (0,0,0), b (4,0,0) and p (6,0,1), t
    // is 24/16 = 1.5, clamped to 1, so the distance is measured to b: about 2.24. A segment of no
    // length measures to a.
    const Vector3 ab = Flat(b - a), ap = Flat(p - a);
    const float length2 = ab.x * ab.x + ab.z * ab.z;
    const float t = length2 > 0 ? std::clamp((ap.x * ab.x + ap.z * ab.z) / length2, 0.0f, 1.0f) : 0.0f;
    return FlatDistance(p, a + ab * t);
}

// How far ahead along the way obstacles are looked for, and how close to the line counts as in the way.
constexpr float kLookAhead = 2.0f;
constexpr float kEngineHalfWidth = 0.2f;
// The pick's slot runs this far past the one it is to bump into.
constexpr float kPickOvershoot = 0.1f;
// Standing on a pick point this long without a bump, the next fireman's slot is tried.
constexpr float kPickPatience = 0.5f;

}  // namespace

void Autopilot::Reflect(engine::TypeBuilder& b) {
    b.Field("level", &Autopilot::level)
        .Field("joystick", &Autopilot::joystick)
        .Field("arriveDistance", &Autopilot::arriveDistance)
        .Field("slowDistance", &Autopilot::slowDistance)
        .Field("minTilt", &Autopilot::minTilt)
        .Field("leadTilt", &Autopilot::leadTilt)
        .Field("pushTilt", &Autopilot::pushTilt)
        .Field("doorStandOff", &Autopilot::doorStandOff)
        .Field("lagDistance", &Autopilot::lagDistance)
        .Field("nearbyDistance", &Autopilot::nearbyDistance);
}

void Autopilot::Attach(engine::Scene& scene) {
    if (!scene.FindComponent<Level>()) return;
    scene.CreateObject("Autopilot")->AddComponent<Autopilot>();
}

void Autopilot::OnStart() {
    if (!level) level = scene().FindComponent<Level>();
    // Runs after the level lookup because the fallback stick is reached through the level.
    if (!joystick && level && level->followedObject) joystick = level->followedObject->joystick;
}

void Autopilot::OnFrame() {
    if (!level || !joystick || !level->followedObject) return;
    if (ReportWin()) return;
    Steer(Choose());
}

bool Autopilot::ReportWin() {
    // Called each frame, so the stick is centred and the log line written once, while the result
    // stays true as long as the level counts as won and keeps OnFrame from steering.
    if (!level->LvlFinishedSuccess()) return false;
    if (!reported_) {
        reported_ = true;
        joystick->Reset();
        engine::Log::Info("level " + std::to_string(level->levelCount) + " won");
    }
    return true;
}

// --- who needs the crew ---------------------------------------------------------------------------

std::vector<HostageController*> Autopilot::WaitingHostages() const {
    std::vector<HostageController*> out;
    if (level)
        for (const auto& h : level->Hostages())
            if (h && h->IsLive() && !h->saved && !h->target) out.push_back(h.Get());
    return out;
}

// Splits the live, unsaved hostages with WaitingHostages by `target`: one who has a target is
// being led, one without still has to be bumped into. A hostage is therefore in one list or the
// other, not both.
std::vector<HostageController*> Autopilot::Followers() const {
    std::vector<HostageController*> out;
    if (level)
        for (const auto& h : level->Hostages())
            if (h && h->IsLive() && !h->saved && h->target) out.push_back(h.Get());
    return out;
}

// The object's layer tells a waiting cat from a carried one, so this list and CarriedCats do not
// overlap.
std::vector<Cat*> Autopilot::WaitingCats() const {
    std::vector<Cat*> out;
    if (level)
        for (const auto& c : level->Cats())
            if (c && c->IsLive() && !c->Rescued() && c->object().layer() != Grab::kCarriedLayer)
                out.push_back(c.Get());
    return out;
}

std::vector<Cat*> Autopilot::CarriedCats() const {
    std::vector<Cat*> out;
    if (level)
        for (const auto& c : level->Cats())
            if (c && c->IsLive() && !c->Rescued() && c->object().layer() == Grab::kCarriedLayer)
                out.push_back(c.Get());
    return out;
}

// Returns positions in the crew list, the same numbering as pickSlot_. Empty crew entries and
// firemen without a Grab are left out.
std::vector<int> Autopilot::FreeCarriers() const {
    std::vector<int> out;
    if (!level || !level->firemen) return out;
    const auto& crew = level->firemen->firemen;
    for (size_t i = 0; i < crew.size(); ++i) {
        const Grab* hand = crew[i] ? crew[i]->Find<Grab>() : nullptr;
        if (hand && !hand->grabbed) out.push_back(static_cast<int>(i));
    }
    return out;
}

bool Autopilot::Leading() const {
    return !Followers().empty();
}

SafeZone* Autopilot::Zone() const {
    return scene().FindComponent<SafeZone>();
}

// --- goals ----------------------------------------------------------------------------------------

Fire* Autopilot::Target() const {
    if (!level || !level->followedObject) return nullptr;
    const Vector3 from = level->followedObject->transform().position();
    Fire* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& fire : level->Fires()) {
        if (!fire || fire->onDestroy) continue;
        const float d = FlatDistance(from, fire->transform().position());
        // The strict comparison keeps the earlier of two equally near fires in the list, so a tie
        // does not make the goal flip between them.
        if (d < bestDistance) {
            bestDistance = d;
            best = fire.Get();
        }
    }
    return best;
}

AutopilotGoal Autopilot::Choose() {
    AutopilotGoal goal;
    if (!level || !level->followedObject) return goal;
    const Tutorial* pointer = level->tutorial.Get();
    if (pointer && pointer->target) goal = ForPointer(*pointer->target);
    // A pointer that asks for nothing doable, such as a fire already ending or a hostage already
    // led, gives None and falls through to the general choice.
    if (goal.kind == AutopilotGoal::Kind::None) goal = General();
    // Neither kind has a place to drive to, so there is no route to check.
    if (goal.kind == AutopilotGoal::Kind::None || goal.kind == AutopilotGoal::Kind::Wait) return goal;
    // A hostage who falls behind his fireman is waited for before anything else.
    for (const HostageController* h : Followers())
        if (h->distance > lagDistance) return AutopilotGoal{AutopilotGoal::Kind::Wait, {}, nullptr, false};
    const Vector3 from = level->followedObject->transform().position();
    // The obstacle replaces the goal for this frame alone; once it no longer stands, the next
    // Choose returns to the real goal. Passing goal.what keeps an obstacle that is itself the goal
    // from counting as its own blocker.
    if (ChoppedObject* blocker = Blocker(from, goal.point, goal.what.Get())) return ObstacleGoal(*blocker);
    return goal;
}

// The first matching component on the pointed object decides, even when it has nothing left to do:
// the empty goal then sends Choose on to General.
AutopilotGoal Autopilot::ForPointer(engine::Transform& target) {
    const engine::SceneObject& o = target.object();
    if (Fire* fire = o.Find<Fire>()) return fire->onDestroy ? AutopilotGoal{} : FireGoal(*fire);
    if (ChoppedObject* obstacle = o.Find<ChoppedObject>())
        return Standing(*obstacle) ? ObstacleGoal(*obstacle) : AutopilotGoal{};
    if (HostageController* hostage = o.Find<HostageController>())
        return !hostage->saved && !hostage->target ? PickGoal(*hostage, false) : AutopilotGoal{};
    // A cat passes through three states: waiting gives a pick, carried gives the drive to the
    // zone, rescued gives nothing.
    if (Cat* cat = o.Find<Cat>()) {
        if (cat->Rescued()) return {};
        if (o.layer() == Grab::kCarriedLayer) return ZoneGoal();
        return PickGoal(*cat, true);
    }
    // With nobody to bring in, the zone is no goal, and General looks for someone to fetch.
    if (o.Find<SafeZone>() && (Leading() || !CarriedCats().empty())) {
        // The pointer moves to the zone once a hostage has been bumped twice, even by two firemen at
        // once; one still waiting close by is taken along first.
        const Vector3 engine = level->followedObject->transform().position();
        // Takes the first one within range in list order, not the nearest.
        for (HostageController* h : WaitingHostages())
            if (FlatDistance(engine, h->transform().position()) < nearbyDistance) return PickGoal(*h, false);
        return ZoneGoal();
    }
    return {};
}

// Fires come before people, and the zone comes last, when nobody is left who can be picked up.
// Hostages and cats compete by flat distance from the engine.
AutopilotGoal Autopilot::General() {
    if (Fire* fire = Target()) return FireGoal(*fire);
    const Vector3 from = level->followedObject->transform().position();
    engine::Component* nearest = nullptr;
    bool nearestIsCat = false;
    float best = std::numeric_limits<float>::max();
    const auto consider = [&](engine::Component* who, bool cat) {
        const float d = FlatDistance(from, who->transform().position());
        if (d < best) {
            best = d;
            nearest = who;
            nearestIsCat = cat;
        }
    };
    for (HostageController* h : WaitingHostages())
        consider(h, false);
    // With all hands full a cat must not be considered: PickGoal would find no slot for it and
    // return None, and the engine would stand still instead of taking its load to the zone.
    if (!FreeCarriers().empty())
        for (Cat* c : WaitingCats())
            consider(c, true);
    if (nearest) return PickGoal(*nearest, nearestIsCat);
    if (Leading() || !CarriedCats().empty()) return ZoneGoal();
    return {};
}

AutopilotGoal Autopilot::FireGoal(Fire& fire) const {
    return {AutopilotGoal::Kind::Fire, fire.transform().position(), &fire, false};
}

AutopilotGoal Autopilot::ZoneGoal() {
    SafeZone* zone = Zone();
    if (!zone) return {};
    return {AutopilotGoal::Kind::SafeZone, zone->transform().position(), zone, false};
}

// Places the engine so that a chosen fireman's slot, not the engine itself, runs into the one to
// pick up. The slot and its approach direction are kept between frames until the person changes,
// the slot drops out or patience ends.
AutopilotGoal Autopilot::PickGoal(engine::Component& who, bool cat) {
    if (!level->firemen) return {};
    const auto& crew = level->firemen->firemen;
    // A cat needs a fireman with an empty hand; for a hostage each fireman with a slot will do.
    std::vector<int> allowed = cat ? FreeCarriers() : std::vector<int>{};
    if (!cat)
        for (size_t i = 0; i < crew.size(); ++i)
            if (crew[i] && crew[i]->target) allowed.push_back(static_cast<int>(i));
    if (allowed.empty()) return {};
    const Vector3 engine = level->followedObject->transform().position();
    const Vector3 p = who.transform().position();
    // Where the slot lies relative to the engine now; worked out on each call, as the slots may
    // shift around the engine.
    const auto offset = [&](int i) {
        return Flat(crew[static_cast<size_t>(i)]->target->position() - engine);
    };
    // A slot can drop out midway, for example when that fireman's hand is filled by another cat.
    const bool usable = std::find(allowed.begin(), allowed.end(), pickSlot_) != allowed.end();
    // Choosing again each frame could switch between slots on the way and would restart the
    // patience clock.
    if (picking_.Get() != &who || !usable) {
        // The slot that is nearest to it now, so that the engine swerves the least.
        picking_ = &who;
        pickSlot_ = *std::min_element(allowed.begin(), allowed.end(), [&](int a, int b) {
            return FlatDistance(engine + offset(a), p) < FlatDistance(engine + offset(b), p);
        });
        // Fixed at the moment of choice. Taken anew each frame it would turn round as the slot
        // passes the person, and the overshoot would pull the engine back.
        pickFrom_ = FlatDirection(engine + offset(pickSlot_), p);
        // Negative means the engine has not reached the pick point yet.
        pickArrived_ = -1;
    }
    // Subtracting the offset puts the slot on the person. With the engine at x 0, its slot at -0.5
    // and a person at 5, the engine aims for 5.5, plus 0.1 of overshoot: 5.6.
    const Vector3 point = p - offset(pickSlot_) + pickFrom_ * kPickOvershoot;
    if (FlatDistance(engine, point) <= arriveDistance) {
        // Through without a bump: after a moment, another fireman's slot from where the engine stands.
        const float now = engine::Time::time();
        if (pickArrived_ < 0) pickArrived_ = now;
        if (now - pickArrived_ > kPickPatience) {
            const auto it = std::find(allowed.begin(), allowed.end(), pickSlot_);
            // Goes round the allowed slots: with 0, 2 and 3 allowed, 2 is followed by 3 and 3 by
            // 0. A lone slot is tried again, from the direction it now has to the person.
            pickSlot_ = it + 1 == allowed.end() || it == allowed.end() ? allowed.front() : *(it + 1);
            pickFrom_ = FlatDirection(engine + offset(pickSlot_), p);
            pickArrived_ = -1;
        }
    }
    // Worked out again rather than reusing `point`, since the slot may just have changed.
    return {AutopilotGoal::Kind::Pick, p - offset(pickSlot_) + pickFrom_ * kPickOvershoot, &who, false};
}

AutopilotGoal Autopilot::ObstacleGoal(ChoppedObject& obstacle) const {
    const Vector3 centre = obstacle.transform().position();
    // The `true` is the push flag: Steer then does not stop on arrival and keeps pressing into the
    // obstacle.
    if (obstacle.shatter) return {AutopilotGoal::Kind::Obstacle, centre, &obstacle, true};
    // A door is chopped from its chop zone: stand before its face, on the engine's side.
    const Vector3 engine = level->followedObject->transform().position();
    Vector3 normal = FlatDirection(Vector3(0), obstacle.transform().forward());
    // A negative dot product means the engine is behind the face, so the normal is turned round.
    // For a door at the origin facing +Z and an engine at z -2, the engine stands at z
    // -doorStandOff.
    if ((engine.x - centre.x) * normal.x + (engine.z - centre.z) * normal.z < 0) normal = -normal;
    return {AutopilotGoal::Kind::Obstacle, centre + normal * doorStandOff, &obstacle, false};
}

// One that shatters stands as long as it is live. A door stands until its main part is switched
// off, and one with no main part to check counts as standing.
bool Autopilot::Standing(const ChoppedObject& obstacle) {
    if (!obstacle.IsLive()) return false;
    if (obstacle.shatter) return true;
    const Destructable* parts = obstacle.Find<Destructable>();
    return !parts || !parts->mainPart || parts->mainPart->activeSelf();
}

// Half of the longer flat side, so the way the obstacle is turned does not matter: a box of 1.2 by
// 0.4 gives 0.6. A door is measured by its main part. Triggers are skipped, and with no solid box
// the result is 0.
float Autopilot::Radius(const ChoppedObject& obstacle) {
    const engine::SceneObject* body = &obstacle.object();
    if (const Destructable* parts = obstacle.Find<Destructable>();
        parts && parts->mainPart && !obstacle.shatter)
        body = parts->mainPart.Get();
    Vector3 size(0);
    for (const engine::BoxCollider* box : body->FindAll<engine::BoxCollider>())
        if (!box->isTrigger) size = glm::max(size, box->size * body->transform().worldScale());
    return std::max(std::abs(size.x), std::abs(size.z)) * 0.5f;
}

// Finds the standing obstacle that the engine would meet first on its route, or null.
ChoppedObject* Autopilot::Blocker(const Vector3& from, const Vector3& to, const engine::Component* goal) {
    std::vector<Vector3> way;
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr;
    // Without a mesh or a path the way is the straight line from the engine to the goal.
    if (!mesh || mesh->CalculatePath(from, to, way) == engine::NavMeshPathStatus::None || way.empty())
        way = {from};
    // The path's ends lie on the mesh, so the real start and goal are put in to test the stretch
    // actually driven.
    way.front() = from;
    way.push_back(to);
    ChoppedObject* first = nullptr;
    float firstAt = std::numeric_limits<float>::max();
    for (ChoppedObject* obstacle : scene().FindComponents<ChoppedObject>()) {
        if (obstacle == goal || !Standing(*obstacle)) continue;
        const Vector3 c = obstacle->transform().position();
        const float reach = Radius(*obstacle) + kEngineHalfWidth;
        float along = 0;
        // `along` is the length of way before segment i, so a segment that starts within
        // kLookAhead is tested over its whole length.
        for (size_t i = 0; i + 1 < way.size() && along < kLookAhead; ++i) {
            if (SegmentDistance(c, way[i], way[i + 1]) < reach) {
                // Used just to rank obstacles: the way up to this segment plus the straight
                // distance on to the centre.
                const float at = along + FlatDistance(way[i], c);
                if (at < firstAt) {
                    firstAt = at;
                    first = obstacle;
                }
                break;
            }
            along += FlatDistance(way[i], way[i + 1]);
        }
    }
    return first;
}

// --- steering -------------------------------------------------------------------------------------

engine::Vector2 Autopilot::AxesFor(const Vector3& direction) {
    // The engine drives along +X for the vertical axis and along -Z for the horizontal one.
    return {-direction.z, direction.x};
}

// Falls back to the goal itself when there is no path. The last corner is also swapped for the
// goal, which may lie off the mesh, as a point beside a person can.
Vector3 Autopilot::NextWaypoint(const Vector3& from, const Vector3& to) {
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr;
    if (!mesh || mesh->CalculatePath(from, to, corners_) == engine::NavMeshPathStatus::None) return to;
    // The path starts at the mesh point under the engine; head for the first corner that is not it.
    for (size_t i = 1; i < corners_.size(); ++i)
        if (FlatDistance(from, corners_[i]) > arriveDistance)
            return i + 1 == corners_.size() ? to : corners_[i];
    return to;
}

void Autopilot::Steer(const AutopilotGoal& goal) {
    if (goal.kind == AutopilotGoal::Kind::None || goal.kind == AutopilotGoal::Kind::Wait) {
        joystick->SetAxes(0, 0);
        return;
    }
    const Vector3 from = level->followedObject->transform().position();
    const float left = FlatDistance(from, goal.point);
    // A push goal skips this stop, as the engine has to run on into the obstacle.
    if (!goal.push && left <= arriveDistance) {
        joystick->SetAxes(0, 0);
        return;
    }
    const Vector3 direction = FlatDirection(from, NextWaypoint(from, goal.point));
    // No direction is left when the engine is right on its point, which a push goal can reach.
    if (direction == Vector3(0)) {
        joystick->SetAxes(0, 0);
        return;
    }
    // With hostages in tow the speed is held down by leadTilt. It must not be below minTilt, since
    // std::clamp needs its lower bound to be no greater than the upper.
    const float cap = Leading() ? leadTilt : 1.0f;
    // Eases off near the goal: with slowDistance 0.4 and minTilt 0.25, 0.2 left gives 0.5, and
    // 0.04 left gives 0.1, raised to 0.25 so that the engine still arrives. The 1e-4 guards
    // against a slowDistance of zero.
    const float tilt = goal.push ? pushTilt : std::clamp(left / std::max(slowDistance, 1e-4f), minTilt, cap);
    // The direction has length 1, so the tilt becomes the stick's deflection: +X at 0.5 gives axes
    // (0, 0.5).
    const engine::Vector2 axes = AxesFor(direction * tilt);
    joystick->SetAxes(axes.x, axes.y);
}
