// The cost of baking a level's nav mesh, and of one physics step of a crowd of agents on it, against
// Detour's crowd run directly on the same mesh with the same agents.
#include <benchmark/benchmark.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/navigation/DestinationFollower.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/navigation/PathAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

// A square level of `size` metres: a floor and `obstacles` boxes, spheres and lying capsules of
// assorted sizes and headings on a grid, with room to walk between them.
void BuildLevel(Scene& scene, float size, int obstacles) {
    SceneObject* ground = scene.CreateObject("Ground");
    ground->transform().SetPosition(Vector3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->size = Vector3(size, 1, size);
    const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(obstacles))));
    const float spacing = size / static_cast<float>(perRow + 1);
    for (int i = 0; i < obstacles; ++i) {
        const Vector3 at(-size / 2 + spacing * static_cast<float>(i % perRow + 1), 0,
                         -size / 2 + spacing * static_cast<float>(i / perRow + 1));
        SceneObject* o = scene.CreateObject("Obstacle");
        const float a = 1.0f + static_cast<float>(i * 7 % 5) * 0.5f;
        if (i % 7 == 3) {
            o->transform().SetPosition(at + Vector3(0, a * 0.5f, 0));
            o->AddComponent<SphereCollider>()->radius = a * 0.5f;
        } else if (i % 7 == 5) {
            o->transform().SetPosition(at + Vector3(0, 0.4f, 0));
            o->transform().SetEuler(Vector3(0, static_cast<float>(i * 37 % 180), 0));
            auto* c = o->AddComponent<CapsuleCollider>();
            c->radius = 0.4f;
            c->height = 2 * a;
            c->direction = 0;
        } else {
            const float h = 1.0f + static_cast<float>(i * 3 % 4) * 0.7f;
            o->transform().SetPosition(at + Vector3(0, h / 2, 0));
            o->transform().SetEuler(Vector3(0, static_cast<float>(i * 37 % 90), 0));
            o->AddComponent<BoxCollider>()->size = Vector3(a, h, 1.0f + static_cast<float>(i * 11 % 3));
        }
    }
    scene.CreateObject("Navigation")->AddComponent<NavSurface>();
}

// Bakes the whole level: collecting the colliders' triangles, voxels, regions, polygons, Detour tile.
void BM_Bake(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0));
    const int obstacles = static_cast<int>(state.range(1));
    Engine engine;
    BuildLevel(engine.scene(), size, obstacles);
    NavigationSystem& navigation = NavigationSystem::For(engine.scene());
    for (auto _ : state)
        if (!navigation.Bake()) state.SkipWithError(navigation.lastBakeError().c_str());
    state.counters["polygons"] = navigation.mesh() ? navigation.mesh()->polygonCount() : 0;
    state.counters["islands"] = navigation.mesh() ? navigation.mesh()->islandCount() : 0;
}
// The platform notes' 40 x 40 m with 5 boxes, then level-sized areas.
BENCHMARK(BM_Bake)->Args({40, 5})->Args({100, 64})->Args({160, 160})->Unit(benchmark::kMillisecond);

// Agents on a ring of 12 m, each heading for the point opposite: they all meet in the middle, the
// crowd's hardest case. Each iteration runs the same 15 s (750 steps) from the ring; the `step`
// counter is the time of one step.
constexpr int kRunSteps = 750;

struct Ring {
    int count;
    Vector3 Start(int i) const {
        const float a = 2 * math::kPi * static_cast<float>(i) / static_cast<float>(count);
        return Vector3(12 * std::cos(a), 0, 12 * std::sin(a));
    }
};

void CountSteps(benchmark::State& state) {
    state.counters["step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRunSteps,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The scene's navigation with `n` agents.
void BM_AgentStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    BuildLevel(engine.scene(), 60, 16);
    NavigationSystem& navigation = NavigationSystem::For(engine.scene());
    navigation.Bake();
    const Ring ring{n};
    std::vector<PathAgent*> agents;
    for (int i = 0; i < n; ++i)
        agents.push_back(engine.scene().CreateObject("Agent")->AddComponent<PathAgent>());
    int arrived = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            agents[static_cast<size_t>(i)]->Warp(ring.Start(i));
            agents[static_cast<size_t>(i)]->SetDestination(-ring.Start(i));
        }
        state.ResumeTiming();
        for (int step = 0; step < kRunSteps; ++step)
            navigation.OnPhysicsStep(engine.scene(), kStep);
        arrived = 0;
        for (const PathAgent* a : agents)
            arrived += a->hasPath() ? 0 : 1;
    }
    CountSteps(state);
    state.counters["agents"] = navigation.agentCount();
    state.counters["arrived"] = arrived;
}
BENCHMARK(BM_AgentStep)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

// The same crowd run on Detour directly: the reference for what the agents add to it.
void BM_AgentStepDetourOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    BuildLevel(engine.scene(), 60, 16);
    NavigationSystem& navigation = NavigationSystem::For(engine.scene());
    navigation.Bake();
    const NavMesh& mesh = *navigation.mesh();
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), dtFreeCrowd);
    crowd->init(std::max(64, n), 1.0f, mesh.detourMesh());
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoidance);
    dtCrowdAgentParams p{};
    p.radius = 0.5f;
    p.height = 2;
    p.maxAcceleration = 8;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = 6;
    p.pathOptimizationRange = 15;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS |
                    DT_CROWD_OPTIMIZE_TOPO;
    const Ring ring{n};
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            crowd->removeAgent(i);
            const auto start = mesh.Nearest(ring.Start(i));
            crowd->addAgent(&start->point.x, &p);
            const auto goal = mesh.Nearest(-ring.Start(i));
            crowd->requestMoveTarget(i, goal->polygon, &goal->point.x);
        }
        state.ResumeTiming();
        for (int step = 0; step < kRunSteps; ++step)
            crowd->update(kStep, nullptr);
    }
    CountSteps(state);
    state.counters["agents"] = n;
}
BENCHMARK(BM_AgentStepDetourOnly)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

// The crew's case: 40 agents, each following a slot on a circle round a vehicle that drives across
// the level; a whole engine frame (physics step, followers, agents).
void BM_FollowingCrewFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    BuildLevel(engine.scene(), 60, 16);
    NavigationSystem::For(engine.scene()).Bake();
    SceneObject* vehicle = engine.scene().CreateObject("Vehicle");
    for (int i = 0; i < n; ++i) {
        const float a = 2 * math::kPi * static_cast<float>(i) / static_cast<float>(n);
        SceneObject* slot = engine.scene().CreateObject("Slot", &vehicle->transform());
        slot->transform().SetLocalPosition(Vector3(3 * std::cos(a), 0, 3 * std::sin(a)));
        SceneObject* o = engine.scene().CreateObject("Fireman");
        o->transform().SetPosition(
            Vector3(-20 + static_cast<float>(i % 8), 0, -20 + static_cast<float>(i / 8)));
        o->AddComponent<PathAgent>();
        o->AddComponent<DestinationFollower>()->target = &slot->transform();
    }
    float t = 0;
    for (auto _ : state) {
        t += kStep;
        // Round and round the level at 6 m/s.
        vehicle->transform().SetPosition(Vector3(18 * std::cos(t / 3), 0, 18 * std::sin(t / 3)));
        engine.Tick(kStep);
    }
    state.counters["agents"] = NavigationSystem::For(engine.scene()).agentCount();
}
BENCHMARK(BM_FollowingCrewFrame)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
