#include "game/autoplay/Autopilot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/hazards/Cat.h"
#include "game/hazards/ChoppedObject.h"
#include "game/hazards/Destructable.h"
#include "game/hazards/Fire.h"
#include "game/hazards/Grab.h"
#include "game/hazards/HostageController.h"
#include "game/hazards/SafeZone.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "game/screens/Timer.h"

namespace firebrigade {

namespace {

using engine::Vector3;

float FlatDistance(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

Vector3 Flat(const Vector3& v) {
    return {v.x, 0, v.z};
}

Vector3 FlatDirection(const Vector3& from, const Vector3& to) {
    const Vector3 d = Flat(to - from);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    return length > 1e-5f ? d / length : Vector3(0);
}

// Flat distance from `p` to the segment a-b.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = Flat(b - a), ap = Flat(p - a);
    const float length2 = ab.x * ab.x + ab.z * ab.z;
    const float t = length2 > 0 ? std::clamp((ap.x * ab.x + ap.z * ab.z) / length2, 0.0f, 1.0f) : 0.0f;
    return FlatDistance(p, a + ab * t);
}

// How far ahead along the way obstacles are looked for, and how close to the line counts as in the way.
constexpr float kLookAhead = 2.0f;
constexpr float kEngineHalfWidth = 0.2f;
// The engine's box reaches this far from its centre; it aims this much deeper into what it pushes.
constexpr float kEngineBodyHalf = 0.17f;
constexpr float kPushDepth = 0.1f;
constexpr float kPushClearance = 0.005f;
// Pressing this long against an obstacle without a break, the next slot's place is tried.
constexpr float kPushPatience = 2.5f;
constexpr float kKeepPushing = 0.5f;
// How long waiting for a hostage who has fallen behind and then driving on are tried.
constexpr float kLagPhase = 2.5f;
// Leading hostages, the engine heads this far ahead of the hindmost along his way.
constexpr float kLeadAhead = 0.8f;
constexpr float kLeadPastEngine = 0.3f;
// Going back (for his fireman, or onto him) ends this close to the point, or after this long.
constexpr float kBackReached = 0.3f;
constexpr float kBackGiveUp = 12.0f;
// A fireman this far from his slot is held up.
constexpr float kStrayed = 0.3f;
constexpr float kKeepBlocker = 0.3f;
// Fetching one for this long without success, it is left for a while.
constexpr float kPickGiveUp = 6.0f;
constexpr float kPickNear = 0.6f;  // the try is counted from when the engine comes this close
constexpr float kSkipFor = 40.0f;
// The engine that has not moved this far in this long is held up.
constexpr float kStallDistance = 0.04f;
constexpr float kStallTime = 0.6f;
// Within this of its place the engine presses in; pushed this far off, it goes back to the place.
constexpr float kPlaceReached = 0.05f;
constexpr float kPlaceLeft = 0.25f;
// A place counts as one the engine can stand on when the nav mesh comes this close to it.
constexpr float kPlaceOnMesh = 0.06f;
// What it heads for keeps being the goal unless another is this much nearer along the way.
constexpr float kKeepHeading = 0.6f;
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
    if (!joystick && level && level->followedObject) joystick = level->followedObject->joystick;
}

void Autopilot::OnFrame() {
    if (!level || !joystick || !level->followedObject) return;
    if (ReportWin()) return;
    Steer(Choose());
}

bool Autopilot::ReportWin() {
    if (!level->LvlFinishedSuccess()) return false;
    if (!reported_) {
        reported_ = true;
        joystick->Reset();
        engine::Log::Info("level " + std::to_string(level->levelCount) + " won");
        // The timer has stopped on the win; a level without one (or before it started) says nothing more.
        if (const Timer* timer = scene().FindComponent<Timer>(true);
            timer && timer->currentTime < timer->initialTime)
            engine::Log::Info(
                fmt::format("level {} time left: {:.1f} s", level->levelCount, timer->currentTime));
    }
    return true;
}

Autopilot::Upgrade Autopilot::UpgradeToBuy(const GameData& stored) {
    if (stored.currentGold < Level::kPrice) return Upgrade::None;
    // More hands first (another carrier, another hose in every fire), then a faster hose, in turns,
    // until the crew is as large as it is worth being.
    if (stored.currentFiremen < kWantedCrew && stored.currentFiremen <= stored.fireFightSpeed + 3)
        return Upgrade::FireMan;
    return Upgrade::FireFightSpeed;
}

// --- who needs the crew ---------------------------------------------------------------------------

std::vector<HostageController*> Autopilot::WaitingHostages() const {
    std::vector<HostageController*> out;
    if (level)
        for (const auto& h : level->Hostages())
            if (h && h->IsLive() && !h->saved && !h->target) out.push_back(h.Get());
    return out;
}

std::vector<HostageController*> Autopilot::Followers() const {
    std::vector<HostageController*> out;
    if (level)
        for (const auto& h : level->Hostages())
            if (h && h->IsLive() && !h->saved && h->target) out.push_back(h.Get());
    return out;
}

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
    Obstacles();
    return zone_.Get();
}

const std::vector<engine::Ref<ChoppedObject>>& Autopilot::Obstacles() const {
    // Walking a dressed level's thousands of objects every frame would cost more than the rest of
    // the choice: the obstacles and the zone are looked up again only when objects come or go.
    if (lookedUpAt_ != scene().objectCount()) {
        lookedUpAt_ = scene().objectCount();
        obstacles_.clear();
        for (ChoppedObject* o : scene().FindComponents<ChoppedObject>())
            obstacles_.emplace_back(o);
        zone_ = scene().FindComponent<SafeZone>();
    }
    return obstacles_;
}

// --- goals ----------------------------------------------------------------------------------------

Fire* Autopilot::Target() const {
    if (!level || !level->followedObject) return nullptr;
    const Vector3 from = level->followedObject->transform().position();
    std::vector<engine::Component*> fires;
    for (const auto& fire : level->Fires())
        if (fire && !fire->onDestroy) fires.push_back(fire.Get());
    return static_cast<Fire*>(Nearest(from, fires));
}

float Autopilot::WayLength(const Vector3& from, const Vector3& to) const {
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr;
    std::vector<Vector3> corners;
    if (!mesh || mesh->CalculatePath(from, to, corners) == engine::NavMeshPathStatus::None || corners.empty())
        return FlatDistance(from, to);
    // Along the mesh, and on from where it ends (a goal off the mesh, behind a door).
    return engine::NavMesh::PathLength(corners) + FlatDistance(corners.back(), to);
}

engine::Component* Autopilot::Nearest(const Vector3& from,
                                      const std::vector<engine::Component*>& among) const {
    engine::Component* best = nullptr;
    float bestLength = std::numeric_limits<float>::max();
    for (engine::Component* c : among) {
        // What it already heads for stays the goal unless another is clearly nearer, so that it
        // does not swing between two as it drives.
        const float length =
            WayLength(from, c->transform().position()) - (c == heading_.Get() ? kKeepHeading : 0.0f);
        if (length < bestLength) {
            bestLength = length;
            best = c;
        }
    }
    return best;
}

AutopilotGoal Autopilot::Choose() {
    AutopilotGoal goal;
    if (!level || !level->followedObject) return goal;
    const Tutorial* pointer = level->tutorial.Get();
    if (pointer && pointer->target) goal = ForPointer(*pointer->target);
    if (goal.kind == AutopilotGoal::Kind::None) goal = General();
    if (goal.kind == AutopilotGoal::Kind::None || goal.kind == AutopilotGoal::Kind::Wait) return goal;
    // A hostage who falls behind his fireman is waited for before anything else. When he does not
    // come, either his fireman is held up against a wall within a step of his slot, where he walks
    // straight at it (driving on takes the slot far enough for him to find his way round), or the
    // hostage is, walking straight at his fireman (going onto him brings the crew to his side). So:
    // wait, then drive on for a moment, then go back onto him, then look again.
    const HostageController* lagging = nullptr;
    for (const HostageController* h : Followers())
        if (h->distance > lagDistance && (!lagging || h->distance > lagging->distance)) lagging = h;
    const float now = engine::Time::time();
    const Vector3 engine = level->followedObject->transform().position();
    if (lag_ == Lag::GoingBack) {
        const HostageController* h = static_cast<const HostageController*>(lagFor_.Get());
        if (!h || h->saved || now - lagSince_ > kBackGiveUp) {
            lag_ = Lag::None;
        } else if (const Vector3 regroup = RegroupPoint(*h); FlatDistance(engine, regroup) < kBackReached) {
            lag_ = Lag::None;
        } else {
            goal = {AutopilotGoal::Kind::Pick, regroup, lagFor_, false};
        }
    } else if (!lagging) {
        lag_ = Lag::None;
    } else {
        if (lag_ == Lag::None) {
            lag_ = Lag::Waiting;
            lagSince_ = now;
        }
        if (lag_ == Lag::Waiting && now - lagSince_ > kLagPhase) {
            lag_ = Lag::DrivingOn;
            lagSince_ = now;
        }
        if (lag_ == Lag::DrivingOn && now - lagSince_ > kLagPhase) {
            lag_ = Lag::GoingBack;
            lagSince_ = now;
            lagFor_ = const_cast<HostageController*>(lagging);
            goal = {AutopilotGoal::Kind::Pick, RegroupPoint(*lagging), lagFor_, false};
        }
        if (lag_ == Lag::Waiting) return AutopilotGoal{AutopilotGoal::Kind::Wait, {}, nullptr, false};
    }
    if (goal.kind == AutopilotGoal::Kind::SafeZone && lag_ != Lag::GoingBack)
        goal.point = LeadPoint(goal.point);
    const Vector3 from = level->followedObject->transform().position();
    ChoppedObject* blocker = Blocker(from, goal.point, goal.what.Get());
    blocking_ = blocker;
    if (blocker) return ObstacleGoal(*blocker);
    return goal;
}

AutopilotGoal Autopilot::ForPointer(engine::Transform& target) {
    const engine::SceneObject& o = target.object();
    if (Fire* fire = o.Find<Fire>()) return fire->onDestroy ? AutopilotGoal{} : FireGoal(*fire);
    if (ChoppedObject* obstacle = o.Find<ChoppedObject>())
        return Standing(*obstacle) ? ObstacleGoal(*obstacle) : AutopilotGoal{};
    if (HostageController* hostage = o.Find<HostageController>())
        return !hostage->saved && !hostage->target ? PickGoal(*hostage, false) : AutopilotGoal{};
    if (Cat* cat = o.Find<Cat>()) {
        if (cat->Rescued()) return {};
        if (o.layer() == Grab::kCarriedLayer) return ZoneGoal();
        return PickGoal(*cat, true);
    }
    if (o.Find<SafeZone>() && (Leading() || !CarriedCats().empty())) {
        // The pointer moves to the zone once a hostage has been bumped twice, even by two firemen at
        // once; one still waiting close by is taken along first.
        const Vector3 engine = level->followedObject->transform().position();
        for (HostageController* h : WaitingHostages())
            if (FlatDistance(engine, h->transform().position()) < nearbyDistance) return PickGoal(*h, false);
        return ZoneGoal();
    }
    return {};
}

AutopilotGoal Autopilot::General() {
    if (Fire* fire = Target()) {
        heading_ = fire;
        return FireGoal(*fire);
    }
    const Vector3 from = level->followedObject->transform().position();
    // One that has not been fetched after a long try is left for a while: others first, or the zone
    // with those that are carried, which frees the hands whose slots may reach it better.
    const float now = engine::Time::time();
    if (picking_ && pickNear_ >= 0 && now - pickNear_ > kPickGiveUp) {
        skipped_.push_back({picking_, now + kSkipFor});
        picking_ = nullptr;
    }
    // A rescue frees hands and changes who follows whom: the skipped are tried again then.
    const size_t left = level->Hostages().size() + level->Cats().size();
    if (left != leftAtSkip_) skipped_.clear();
    leftAtSkip_ = left;
    std::erase_if(skipped_, [&](const Skip& k) { return !k.who || k.until < now; });
    const auto skipped = [&](const engine::Component* c) {
        return std::any_of(skipped_.begin(), skipped_.end(), [&](const Skip& k) { return k.who.Get() == c; });
    };
    std::vector<engine::Component*> waiting;
    for (HostageController* h : WaitingHostages())
        if (!skipped(h)) waiting.push_back(h);
    const size_t hostages = waiting.size();
    if (!FreeCarriers().empty())
        for (Cat* c : WaitingCats())
            if (!skipped(c)) waiting.push_back(c);
    if (waiting.empty() && !skipped_.empty() && !(Leading() || !CarriedCats().empty())) {
        // Only the skipped are left: try them again.
        skipped_.clear();
        return General();
    }
    engine::Component* nearest = Nearest(from, waiting);
    // Those who follow are brought in first when the zone is nearer than the next one to fetch: a
    // player does not drag a crowd across the map and back, where any of them may be held up.
    if (nearest && (Leading() || !CarriedCats().empty()))
        if (const SafeZone* zone = Zone(); zone && FlatDistance(from, zone->transform().position()) <
                                                       FlatDistance(from, nearest->transform().position()))
            nearest = nullptr;
    if (nearest) {
        heading_ = nearest;
        const bool cat =
            std::find(waiting.begin() + static_cast<long>(hostages), waiting.end(), nearest) != waiting.end();
        return PickGoal(*nearest, cat);
    }
    heading_ = nullptr;
    if (Leading() || !CarriedCats().empty()) return ZoneGoal();
    return {};
}

Vector3 Autopilot::RegroupPoint(const HostageController& h) const {
    // His fireman, held up away from his slot (behind a wall beside a doorway, where he walks straight
    // at it), is fetched first: the engine goes where that slot lies on him. Otherwise the engine
    // goes onto the hostage, so that the crew comes to his side of what stands between.
    const Vector3 engine = level->followedObject->transform().position();
    if (h.target)
        if (const CharacterController* man = h.target->object().Find<CharacterController>();
            man && man->target) {
            const Vector3 slot = man->target->position();
            if (FlatDistance(man->transform().position(), slot) > kStrayed)
                return man->transform().position() - Flat(slot - engine);
        }
    // The point of the mesh nearest him: by a wall he may stand where the engine cannot.
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    if (const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr)
        if (const auto near = mesh->Nearest(h.transform().position())) return near->point;
    return h.transform().position();
}

Vector3 Autopilot::LeadPoint(const Vector3& to) const {
    // Hostages walk straight at their fireman: led straight for the zone round a corner, the last one
    // walks into the wall. So the engine heads for a point a little way ahead of the hindmost along
    // his own way there, and he is drawn along that way, corner by corner.
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr;
    if (!mesh) return to;
    std::vector<Vector3> way, hindmost;
    float longest = -1;
    for (const HostageController* h : Followers()) {
        if (mesh->CalculatePath(h->transform().position(), to, way) == engine::NavMeshPathStatus::None)
            continue;
        const float length = engine::NavMesh::PathLength(way);
        if (length > longest) {
            longest = length;
            hindmost = way;
        }
    }
    if (hindmost.size() < 2) return to;
    // Ahead of the engine too, so that it never stands on the point while he is held up on a corner:
    // moving on draws his fireman, and so him, round it.
    const Vector3 engine = level->followedObject->transform().position();
    float along = 0, engineAlong = 0, nearest = std::numeric_limits<float>::max();
    for (size_t i = 0; i + 1 < hindmost.size(); ++i) {
        const Vector3 a = hindmost[i], b = hindmost[i + 1];
        const float step = FlatDistance(a, b);
        const float d = SegmentDistance(engine, a, b);
        if (d < nearest) {
            nearest = d;
            const Vector3 ab = Flat(b - a), ae = Flat(engine - a);
            const float t =
                step > 1e-5f ? std::clamp((ae.x * ab.x + ae.z * ab.z) / (step * step), 0.0f, 1.0f) : 0.0f;
            engineAlong = along + t * step;
        }
        along += step;
    }
    float left = std::max(kLeadAhead, engineAlong + kLeadPastEngine);
    for (size_t i = 0; i + 1 < hindmost.size(); ++i) {
        const float step = FlatDistance(hindmost[i], hindmost[i + 1]);
        if (step >= left) return hindmost[i] + (hindmost[i + 1] - hindmost[i]) * (left / step);
        left -= step;
    }
    return to;
}

AutopilotGoal Autopilot::FireGoal(Fire& fire) const {
    return {AutopilotGoal::Kind::Fire, fire.transform().position(), &fire, false};
}

AutopilotGoal Autopilot::ZoneGoal() {
    SafeZone* zone = Zone();
    if (!zone) return {};
    return {AutopilotGoal::Kind::SafeZone, zone->transform().position(), zone, false};
}

AutopilotGoal Autopilot::PickGoal(engine::Component& who, bool cat) {
    if (!level->firemen) return {};
    const auto& crew = level->firemen->firemen;
    std::vector<int> allowed = cat ? FreeCarriers() : std::vector<int>{};
    if (!cat)
        for (size_t i = 0; i < crew.size(); ++i)
            if (crew[i] && crew[i]->target) allowed.push_back(static_cast<int>(i));
    if (allowed.empty()) return {};
    const Vector3 engine = level->followedObject->transform().position();
    const Vector3 p = who.transform().position();
    const auto offset = [&](int i) {
        return Flat(crew[static_cast<size_t>(i)]->target->position() - engine);
    };
    const bool usable = std::find(allowed.begin(), allowed.end(), pickSlot_) != allowed.end();
    if (picking_.Get() != &who || !usable) {
        // The slot that is nearest to it now, so that the engine swerves the least.
        if (picking_.Get() != &who) pickNear_ = -1;
        picking_ = &who;
        pickSlot_ = *std::min_element(allowed.begin(), allowed.end(), [&](int a, int b) {
            return FlatDistance(engine + offset(a), p) < FlatDistance(engine + offset(b), p);
        });
        pickFrom_ = FlatDirection(engine + offset(pickSlot_), p);
        pickArrived_ = -1;
    }
    const Vector3 point = p - offset(pickSlot_) + pickFrom_ * kPickOvershoot;
    if (pickNear_ < 0 && FlatDistance(engine, point) <= kPickNear) pickNear_ = engine::Time::time();
    // Arrived, or held up where it cannot get there (a wall, a tree by the one to fetch).
    if (FlatDistance(engine, point) <= arriveDistance || Stalled()) {
        // Through without a bump: after a moment, another fireman's slot from where the engine stands.
        const float now = engine::Time::time();
        if (pickArrived_ < 0) pickArrived_ = now;
        if (now - pickArrived_ > kPickPatience) {
            const auto it = std::find(allowed.begin(), allowed.end(), pickSlot_);
            pickSlot_ = it + 1 == allowed.end() || it == allowed.end() ? allowed.front() : *(it + 1);
            pickFrom_ = FlatDirection(engine + offset(pickSlot_), p);
            pickArrived_ = -1;
        }
    }
    Vector3 to = p - offset(pickSlot_) + pickFrom_ * kPickOvershoot;
    // Pushed into a corner, the one to fetch may have no place around him where that slot passes over
    // him and the engine can stand: the mesh's point nearest such a place may lie beyond the wall.
    // Then the engine goes as close to him as it can, where some slot comes near enough to bump.
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    if (const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr)
        if (const auto on = mesh->Nearest(to); on && FlatDistance(on->point, to) > kPlaceOnMesh)
            if (const auto near = mesh->Nearest(p)) to = near->point;
    return {AutopilotGoal::Kind::Pick, to, &who, false};
}

AutopilotGoal Autopilot::ObstacleGoal(ChoppedObject& obstacle) {
    const Vector3 centre = obstacle.transform().position();
    const Vector3 engine = level->followedObject->transform().position();
    if (obstacle.shatter) return PushGoal(obstacle);
    // A door is chopped from its chop zone: stand before its face, on the engine's side.
    Vector3 normal = FlatDirection(Vector3(0), obstacle.transform().forward());
    if ((engine.x - centre.x) * normal.x + (engine.z - centre.z) * normal.z < 0) normal = -normal;
    return {AutopilotGoal::Kind::Obstacle, centre + normal * doorStandOff, &obstacle, false};
}

AutopilotGoal Autopilot::PushGoal(ChoppedObject& obstacle) {
    // Only a fireman's bump chops it, and the slots lie closer to the engine's centre than its box
    // reaches: the engine presses against the obstacle where one slot comes to lie on its face or in
    // it. Each slot has such a place; the nearest one is taken, and after a while without a break
    // the next slot's.
    const Footprint box = FootprintOf(obstacle);
    const Vector3 engine = level->followedObject->transform().position();
    const Vector3 reach =
        box.half + Vector3(kEngineBodyHalf + kPushClearance, 0, kEngineBodyHalf + kPushClearance);
    struct Place {
        Vector3 at, press;
    };
    std::vector<Place> places;
    if (level->firemen)
        for (const auto& man : level->firemen->firemen) {
            if (!man || !man->target) continue;
            const Vector3 o = Flat(man->target->position() - engine);
            const float tx =
                std::abs(o.x) > 1e-4f ? reach.x / std::abs(o.x) : std::numeric_limits<float>::max();
            const float tz =
                std::abs(o.z) > 1e-4f ? reach.z / std::abs(o.z) : std::numeric_limits<float>::max();
            const float t = std::min(tx, tz);
            // A slot that stays short of the face, whichever way it is pressed in, is no use.
            if (t == std::numeric_limits<float>::max() ||
                (tx < tz ? std::abs(o.x) : std::abs(o.z)) < kEngineBodyHalf - 0.01f)
                continue;
            const Vector3 p = -o * t;
            Vector3 in(0);
            if (tx < tz)
                in.x = p.x > 0 ? -kPushDepth : kPushDepth;
            else
                in.z = p.z > 0 ? -kPushDepth : kPushDepth;
            places.push_back({box.centre + p, box.centre + p + in});
        }
    // A place the engine cannot stand on (by a wall, in another obstacle) is left out.
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    if (const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr)
        std::erase_if(places, [&](const Place& place) {
            return !mesh->NearestWithin(place.at, {kPlaceOnMesh, 0.3f, kPlaceOnMesh});
        });
    if (places.empty()) return {AutopilotGoal::Kind::Obstacle, box.centre, &obstacle, true};
    std::sort(places.begin(), places.end(), [&](const Place& a, const Place& b) {
        return FlatDistance(engine, a.at) < FlatDistance(engine, b.at);
    });
    const float now = engine::Time::time();
    if (pushing_.Get() != &obstacle) {
        pushing_ = &obstacle;
        pushSince_ = -1;
        pushTurn_ = 0;
        pressing_ = false;
    }
    // On the way, the nearest place; once there, each place in turn for a while, nearest first.
    if (pushSince_ < 0 && FlatDistance(engine, places.front().at) <= kPickNear) pushSince_ = now;
    const size_t turn =
        pushSince_ < 0 ? 0 : static_cast<size_t>((now - pushSince_) / kPushPatience) % places.size();
    if (turn != pushTurn_) {
        pushTurn_ = turn;
        pressing_ = false;
    }
    // First to the place, clear of the obstacle, then straight into its face from there: coming in
    // at a slant it would be stopped by another face before the slot is there.
    const Place& place = places[std::min(turn, places.size() - 1)];
    if (!pressing_ && FlatDistance(engine, place.at) <= kPlaceReached) pressing_ = true;
    if (pressing_ && FlatDistance(engine, place.at) > kPlaceLeft) pressing_ = false;
    if (pressing_) return {AutopilotGoal::Kind::Obstacle, place.press, &obstacle, true};
    return {AutopilotGoal::Kind::Obstacle, place.at, &obstacle, false};
}

Autopilot::Footprint Autopilot::FootprintOf(const ChoppedObject& obstacle) {
    const engine::SceneObject* body = &obstacle.object();
    if (const Destructable* parts = obstacle.Find<Destructable>();
        parts && parts->mainPart && !obstacle.shatter)
        body = parts->mainPart.Get();
    Footprint out{body->transform().position(), Vector3(0)};
    for (const engine::BoxCollider* box : body->FindAll<engine::BoxCollider>()) {
        if (box->isTrigger) continue;
        // The box turned with its object, as seen from above: its extent along the world's X and Z.
        const engine::Transform& t = body->transform();
        const Vector3 half = glm::abs(box->size * t.worldScale()) * 0.5f;
        const Vector3 ax = t.ToWorldDirection({1, 0, 0}), az = t.ToWorldDirection({0, 0, 1});
        out.centre = t.ToWorldPoint(box->center);
        out.half = glm::max(out.half, Vector3(std::abs(ax.x) * half.x + std::abs(az.x) * half.z, 0,
                                              std::abs(ax.z) * half.x + std::abs(az.z) * half.z));
    }
    out.centre.y = body->transform().position().y;
    return out;
}

bool Autopilot::Standing(const ChoppedObject& obstacle) {
    if (!obstacle.IsLive()) return false;
    if (obstacle.shatter) return true;
    const Destructable* parts = obstacle.Find<Destructable>();
    return !parts || !parts->mainPart || parts->mainPart->activeSelf();
}

float Autopilot::Radius(const ChoppedObject& obstacle) {
    const Vector3 half = FootprintOf(obstacle).half;
    return std::max(half.x, half.z);
}

ChoppedObject* Autopilot::Blocker(const Vector3& from, const Vector3& to, const engine::Component* goal) {
    std::vector<Vector3> way;
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr;
    if (!mesh || mesh->CalculatePath(from, to, way) == engine::NavMeshPathStatus::None || way.empty())
        way = {from};
    way.front() = from;
    way.push_back(to);
    ChoppedObject* first = nullptr;
    float firstAt = std::numeric_limits<float>::max();
    for (const engine::Ref<ChoppedObject>& ref : Obstacles()) {
        ChoppedObject* obstacle = ref.Get();
        if (!obstacle || obstacle == goal || !Standing(*obstacle)) continue;
        const Vector3 c = obstacle->transform().position();
        const float reach = Radius(*obstacle) + kEngineHalfWidth;
        float along = 0;
        for (size_t i = 0; i + 1 < way.size() && along < kLookAhead; ++i) {
            // The one it is breaking counts as in the way a little further off, so that a way that
            // shifts as the engine moves does not let it go and take it again in turns.
            if (SegmentDistance(c, way[i], way[i + 1]) <
                reach + (obstacle == blocking_.Get() ? kKeepBlocker : 0.0f)) {
                // The one being pressed against stays first among those about as near, so that two
                // side by side are not taken in turns.
                const float at =
                    along + FlatDistance(way[i], c) - (obstacle == blocking_.Get() ? kKeepPushing : 0.0f);
                if (at < kLookAhead && at < firstAt) {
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

bool Autopilot::Stalled() const {
    return engine::Time::time() - stillSince_ > kStallTime;
}

void Autopilot::Steer(const AutopilotGoal& goal) {
    const Vector3 at = level->followedObject->transform().position();
    if (FlatDistance(at, stillAt_) > kStallDistance) {
        stillAt_ = at;
        stillSince_ = engine::Time::time();
    }
    if (goal.kind == AutopilotGoal::Kind::None || goal.kind == AutopilotGoal::Kind::Wait) {
        joystick->SetAxes(0, 0);
        return;
    }
    const Vector3 from = level->followedObject->transform().position();
    const float left = FlatDistance(from, goal.point);
    if (!goal.push && left <= arriveDistance) {
        joystick->SetAxes(0, 0);
        return;
    }
    const Vector3 direction = FlatDirection(from, NextWaypoint(from, goal.point));
    if (direction == Vector3(0)) {
        joystick->SetAxes(0, 0);
        return;
    }
    const float cap = Leading() ? leadTilt : 1.0f;
    const float tilt = goal.push ? pushTilt : std::clamp(left / std::max(slowDistance, 1e-4f), minTilt, cap);
    const engine::Vector2 axes = AxesFor(direction * tilt);
    joystick->SetAxes(axes.x, axes.y);
}

}  // namespace firebrigade
