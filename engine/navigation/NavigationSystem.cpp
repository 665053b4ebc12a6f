#include "engine/navigation/NavigationSystem.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshSourceGeometry.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/PathAgent.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

constexpr int kInitialCrowdCapacity = 32;
// The crowd sizes its neighbour grid and its placement searches for agents up to this radius; larger
// agents work too, a little less efficiently.
constexpr float kCrowdAgentRadius = 1.0f;
// A transform moved by others further than this (across the ground) is a jump, not a push: the agent
// is placed anew instead of being slid along the mesh.
constexpr float kMaxSlide = 2.0f;
// Differences below this are rounding in the transform's round trip, not moves.
constexpr float kMoveEpsilon = 1e-4f;
// Shortest time between two path searches of one agent whose destination keeps moving. Searching
// again every frame would never let the crowd's search queue finish a long path.
constexpr double kRepathSeconds = 0.25;
// A destination slid along the mesh must end this close to the point asked for.
constexpr float kTargetSlack = 0.01f;
// Below this speed the heading is left alone: separation jitter would turn it to and fro.
constexpr float kTurnSpeed = 0.05f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Vector3 ToVector(const float* p) {
    return {p[0], p[1], p[2]};
}

// The crowd's velocity sampling treats the mesh's edges as obstacles and shies away from them more the
// sooner it would reach them, so an agent whose destination lies on an edge (a point off the mesh
// brought onto it, the reachable point nearest an unreachable one) would dither short of it forever.
// Within this many radii of the end of its path an agent heads straight for it: the corner ahead is
// in plain view on the mesh, and the crowd still pushes overlapping agents apart.
constexpr float kArrivalRadii = 4.0f;

dtCrowdAgentParams ParamsOf(const PathAgent& agent, bool arriving) {
    dtCrowdAgentParams p{};
    // The crowd brakes within two radii of the goal and divides by that distance: never zero.
    p.radius = std::max(agent.radius, 0.01f);
    p.height = std::max(agent.height, 0.01f);
    p.maxAcceleration = std::max(agent.acceleration, 0.0f);
    p.maxSpeed = std::max(agent.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    // No separation force: it reaches as far as the collision query range (metres), and near the goal,
    // where the crowd brakes, neighbours standing a few metres off would hold an agent short of it for
    // good. Velocity sampling and the crowd's overlap resolution keep agents apart.
    p.separationWeight = 0.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (!arriving) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// Path length still to go when the path's end is among the corners the crowd looks ahead to.
// The crowd drops corners within a centimetre, so none left means the agent is at the end.
float RemainingDistance(const dtCrowdAgent& ag) {
    if (ag.ncorners == 0) return 0;
    if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return kInfinity;
    float d = dtVdist(ag.npos, &ag.cornerVerts[0]);
    for (int i = 1; i < ag.ncorners; ++i)
        d += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
    return d;
}

Vector3 FeetOf(const PathAgent& agent) {
    return agent.transform().position() - Vector3(0, agent.baseOffset, 0);
}

}  // namespace

void NavigationSystem::CrowdDeleter::operator()(dtCrowd* c) const {
    dtFreeCrowd(c);
}

NavigationSystem& NavigationSystem::For(Scene& scene) {
    if (NavigationSystem* s = Find(scene)) return *s;
    return scene.AddSystem<NavigationSystem>(scene);
}

NavigationSystem* NavigationSystem::Find(const Scene& scene) {
    return scene.GetSystem<NavigationSystem>();
}

NavigationSystem::NavigationSystem(Scene& scene) : scene_(scene) {}

NavigationSystem::~NavigationSystem() {
    // Agents outlive their system only while the scene is torn down; they must not reach back.
    for (PathAgent* a : agents_) {
        a->system_ = nullptr;
        a->crowdIndex_ = -1;
    }
}

bool NavigationSystem::Bake() {
    NavMeshBuildSettings settings;
    for (const NavSurface* s : scene_.FindComponents<NavSurface>())
        if (s->IsLive()) {
            settings = s->settings();
            break;
        }
    return Bake(settings);
}

bool NavigationSystem::Bake(const NavMeshBuildSettings& settings) {
    bakePending_ = false;
    ++bakeCount_;
    std::string problems;
    bakedSettings_ = settings.Sanitized(&problems);
    if (!problems.empty()) {
        problems.pop_back();
        Log::Warning(fmt::format("Nav mesh of scene '{}': {}", scene_.name(), problems));
    }

    for (PathAgent* a : agents_)
        a->crowdIndex_ = -1;
    crowd_.reset();
    crowdCapacity_ = 0;
    mesh_.reset();

    NavMeshBuilder::Result result =
        NavMeshBuilder::Build(NavMeshSourceGeometry::FromScene(scene_), bakedSettings_);
    lastBakeMilliseconds_ = result.milliseconds;
    lastBakeError_ = result.error;
    if (!result.mesh) {
        Log::Warning(fmt::format("Nav mesh of scene '{}' not baked: {}", scene_.name(), result.error));
        for (PathAgent* a : agents_) {
            a->velocity_ = Vector3(0);
            a->hasPath_ = false;
        }
        return false;
    }
    mesh_ = std::move(result.mesh);
    ReserveCrowd(static_cast<int>(agents_.size()));
    for (PathAgent* a : agents_)
        Place(*a);
    return true;
}

void NavigationSystem::OnSceneStarted(Scene&) {
    Bake();
}

void NavigationSystem::ReserveCrowd(int count) {
    if (crowd_ && count <= crowdCapacity_) return;
    int capacity = std::max(kInitialCrowdCapacity, crowdCapacity_);
    while (capacity < count)
        capacity *= 2;
    // Detour's crowd has a fixed size: a larger one starts empty and everyone joins it again.
    std::vector<PathAgent*> moving;
    for (PathAgent* a : agents_)
        if (a->crowdIndex_ >= 0) {
            a->crowdIndex_ = -1;
            moving.push_back(a);
        }
    crowd_.reset(dtAllocCrowd());
    if (!crowd_ || !crowd_->init(capacity, kCrowdAgentRadius, mesh_->detourMesh())) {
        crowd_.reset();
        crowdCapacity_ = 0;
        Log::Error(fmt::format("Nav mesh of scene '{}': no memory for a crowd of {} agents", scene_.name(),
                               capacity));
        return;
    }
    crowdCapacity_ = capacity;
    // Fewer velocity samples than Detour's default: the figures in bench/navigation are for these.
    dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(0);
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 2;
    crowd_->setObstacleAvoidanceParams(0, &avoidance);
    for (PathAgent* a : moving)
        Place(*a);
}

bool NavigationSystem::Place(PathAgent& agent) {
    return Place(agent, FeetOf(agent));
}

bool NavigationSystem::Place(PathAgent& agent, const Vector3& feet) {
    if (!mesh_) return false;
    const auto near = mesh_->Nearest(feet);
    if (!near) return false;
    int inCrowd = 1;
    for (const PathAgent* a : agents_)
        inCrowd += a->crowdIndex_ >= 0 ? 1 : 0;
    ReserveCrowd(inCrowd);
    if (!crowd_) return false;
    const dtCrowdAgentParams params = ParamsOf(agent, false);
    const int index = crowd_->addAgent(&near->point.x, &params);
    if (index < 0) return false;
    agent.crowdIndex_ = index;
    agent.velocity_ = Vector3(0);
    agent.arrived_ = false;
    agent.hasPath_ = false;
    agent.destinationChanged_ = agent.hasDestination_;
    agent.lastPathRequest_ = -1e9;
    // The crowd may have put it on a polygon a little off the point asked for.
    const Vector3 placed = ToVector(crowd_->getAgent(index)->npos);
    Transform& t = agent.transform();
    const Vector3 origin = placed + Vector3(0, agent.baseOffset, 0);
    if (glm::distance(t.position(), origin) > kMoveEpsilon * 0.01f) t.SetPosition(origin);
    agent.placedAt_ = placed;
    return true;
}

void NavigationSystem::Remove(PathAgent& agent) {
    if (agent.crowdIndex_ >= 0 && crowd_) crowd_->removeAgent(agent.crowdIndex_);
    agent.crowdIndex_ = -1;
    agent.velocity_ = Vector3(0);
    agent.hasPath_ = false;
}

void NavigationSystem::Register(PathAgent& agent) {
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
    Place(agent);
}

void NavigationSystem::Unregister(PathAgent& agent) {
    Remove(agent);
    std::erase(agents_, &agent);
}

bool NavigationSystem::Warp(PathAgent& agent, const Vector3& position) {
    if (agent.crowdIndex_ < 0) return false;
    Remove(agent);
    return Place(agent, position);
}

void NavigationSystem::ResetPath(PathAgent& agent) {
    if (agent.crowdIndex_ >= 0) crowd_->resetMoveTarget(agent.crowdIndex_);
}

void NavigationSystem::TakeOverMoves(PathAgent& agent) {
    const Vector3 feet = FeetOf(agent);
    if (glm::distance(feet, agent.placedAt_) <= kMoveEpsilon) return;
    dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex_);
    const float across = std::hypot(feet.x - ag->npos[0], feet.z - ag->npos[2]);
    if (across > kMaxSlide || ag->state != DT_CROWDAGENT_STATE_WALKING) {
        Remove(agent);
        Place(agent, feet);
        return;
    }
    // Slid along the surface from where the agent was, so a push never carries it through a wall.
    ag->corridor.movePosition(&feet.x, mesh_->detourQuery(), crowd_->getFilter(0));
    dtVcopy(ag->npos, ag->corridor.getPos());
    agent.placedAt_ = feet;
}

void NavigationSystem::RequestPath(PathAgent& agent, unsigned int polygon, const Vector3& point) {
    crowd_->requestMoveTarget(agent.crowdIndex_, polygon, &point.x);
    agent.lastPathRequest_ = time_;
    agent.arrived_ = false;
    agent.destinationChanged_ = false;
}

void NavigationSystem::ApplyDestination(PathAgent& agent) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex_);
    // The nearest point the agent can walk to: on its own island of the mesh.
    const int island = mesh_->IslandOf(ag->corridor.getFirstPoly());
    const auto goal = mesh_->Nearest(agent.destination_, Vector3(2.0f, 4.0f, 2.0f), island);
    if (!goal) {
        agent.destinationChanged_ = false;
        return;
    }
    const bool rested = time_ - agent.lastPathRequest_ >= kRepathSeconds;
    if (agent.arrived_) {
        if (glm::distance(ToVector(ag->npos), goal->point) <= agent.stoppingDistance) {
            agent.arrivedAt_ = ToVector(ag->npos);
            agent.destinationChanged_ = false;
        } else if (rested) {
            RequestPath(agent, goal->polygon, goal->point);
        }
        return;
    }
    switch (ag->targetState) {
        case DT_CROWDAGENT_TARGET_NONE:
            RequestPath(agent, goal->polygon, goal->point);
            return;
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
            return;  // taken up once the search under way is done
        case DT_CROWDAGENT_TARGET_VALID:
            // A path that reaches its target keeps its polygons; only its end slides to the new point.
            if (ag->corridor.getLastPoly() == ag->targetRef) {
                ag->corridor.moveTargetPosition(&goal->point.x, mesh_->detourQuery(), crowd_->getFilter(0));
                if (dtVdist(ag->corridor.getTarget(), &goal->point.x) <= kTargetSlack) {
                    ag->targetRef = ag->corridor.getLastPoly();
                    dtVcopy(ag->targetPos, ag->corridor.getTarget());
                    agent.destinationChanged_ = false;
                    return;
                }
            }
            break;
        default:
            break;
    }
    if (rested) RequestPath(agent, goal->polygon, goal->point);
}

void NavigationSystem::PlaceObject(PathAgent& agent, float stepSeconds) {
    const dtCrowdAgent* ag = crowd_->getAgent(agent.crowdIndex_);
    const Vector3 feet = ToVector(ag->npos);
    agent.velocity_ = ToVector(ag->vel);
    Transform& t = agent.transform();
    const Vector3 origin = feet + Vector3(0, agent.baseOffset, 0);
    if (glm::distance(t.position(), origin) > kMoveEpsilon * 0.01f) t.SetPosition(origin);
    agent.placedAt_ = feet;
    // A dynamic body is carried on the mesh, which can lie a little above the floor: between two
    // placements it falls, and a body too small to reach the floor in one step would keep all of that
    // fall and be placed back only to fall faster, until one step takes it through the floor.
    if (Rigidbody* body = agent.Find<Rigidbody>(); body && !body->kinematic && body->velocity().y < 0) {
        Vector3 v = body->velocity();
        v.y = 0;
        body->SetVelocity(v);
    }

    const Vector3 flat(agent.velocity_.x, 0, agent.velocity_.z);
    if (agent.updateRotation && glm::length(flat) > kTurnSpeed) {
        const Quaternion now = t.rotation();
        const Quaternion want = math::LookRotation(flat);
        const float angle = math::Angle(now, want);
        const float turn = std::max(agent.angularSpeed, 0.0f) * stepSeconds;
        if (angle > 1e-3f) t.SetRotation(angle <= turn ? want : math::Slerp(now, want, turn / angle));
    }

    agent.hasPath_ = false;
    if (!agent.hasDestination_) {
        agent.remainingDistance_ = 0;
        return;
    }
    if (agent.arrived_) return;
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
        agent.remainingDistance_ = kInfinity;
        agent.hasPath_ = ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) agent.destinationChanged_ = true;
        return;
    }
    agent.remainingDistance_ = RemainingDistance(*ag);
    if (agent.remainingDistance_ > agent.stoppingDistance) {
        agent.hasPath_ = true;
        return;
    }
    // Arrived: a hard stop, so that the agent stays out of the stopping distance's circle.
    crowd_->resetMoveTarget(agent.crowdIndex_);
    dtCrowdAgent* edit = crowd_->getEditableAgent(agent.crowdIndex_);
    dtVset(edit->vel, 0, 0, 0);
    dtVset(edit->dvel, 0, 0, 0);
    dtVset(edit->nvel, 0, 0, 0);
    agent.velocity_ = Vector3(0);
    agent.arrived_ = true;
    agent.arrivedAt_ = feet;
}

void NavigationSystem::OnPhysicsStep(Scene& scene, float stepSeconds) {
    if (scene.editMode) return;
    time_ += stepSeconds;
    if (bakePending_) Bake();
    if (!mesh_) return;
    for (PathAgent* a : agents_)
        if (a->crowdIndex_ < 0) Place(*a);
    if (!crowd_) return;
    for (PathAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        TakeOverMoves(*a);
        if (a->crowdIndex_ < 0) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
        const bool arriving = ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                              RemainingDistance(*ag) < kArrivalRadii * std::max(a->radius, 0.25f);
        const dtCrowdAgentParams params = ParamsOf(*a, arriving);
        crowd_->updateAgentParameters(a->crowdIndex_, &params);
        // Pushed away after arriving: head back.
        if (a->arrived_ && glm::distance(a->placedAt_, a->arrivedAt_) > std::max(0.1f, a->radius * 0.5f))
            a->destinationChanged_ = true;
        if (a->hasDestination_ && a->destinationChanged_) ApplyDestination(*a);
    }
    crowd_->update(stepSeconds, nullptr);
    for (PathAgent* a : agents_)
        if (a->crowdIndex_ >= 0) PlaceObject(*a, stepSeconds);
}

}  // namespace engine
