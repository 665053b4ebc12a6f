// The physics step of a level (60 bodies, 10 triggers), against bare Bullet doing the same; the step
// and the sphere query with 100,000 query-only boxes, against the same boxes as static colliders in
// the simulated world; what adding 100,000 boxes costs either way; and the query-only boxes followed
// after a step and after their map moved.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

// One value serves as the frame time of every engine tick, the advance of every circling phase and
// the step length of bare Bullet, so both sides see targets move equally far per step.
constexpr float kStep = 0.02f;
// The engine level and the bare Bullet world both build from these counts: 50 + 9 + 1 = 60 bodies,
// with the floor and the triggers on top.
constexpr int kDriven = 50, kLoose = 9, kKinematic = 1, kTriggers = 10;
constexpr int kGrid = 100, kLayers = 10;  // 100 × 100 × 10 = 100,000 blocks

// Chases a point that circles the level, setting its velocity every step like the crew's drive.
class Chaser : public Component {
  public:
    // Angle in radians of the chased point; Level starts each chaser at a different one.
    float phase = 0;
    void OnPhysicsUpdate() {
        phase += kStep;
        const Vector3 target(50 + 30 * std::cos(phase), 1, 50 + 30 * std::sin(phase));
        const Vector3 d = target - transform().position();
        auto* rb = Find<Rigidbody>();
        // SetVelocity replaces the whole vector, so the vertical part is read back and passed on;
        // otherwise gravity's work would be undone every step.
        const float vy = rb->velocity().y;
        // Normalising a zero vector would give NaN, so a body that has reached its point gets no
        // direction and stops horizontally.
        const Vector3 dir = glm::length(d) > 1e-3f ? glm::normalize(d) : Vector3(0);
        rb->SetVelocity(Vector3(dir.x * 3, vy, dir.z * 3));
        // The same value Level assigns at creation, so the body's behaviour stays as it was and
        // only the cost of the write is added.
        rb->constraints = 80;
    }
};

// Moves a kinematic body along a line and back.
class Shuttle : public Component {
  public:
    float t = 0;
    void OnPhysicsUpdate() {
        t += kStep;
        transform().SetPosition(Vector3(50 + 20 * std::sin(t), 1, 50));
    }
};

// Builds the whole level and runs it for a second of simulated time before anything is measured.
// The benchmarks keep instances static because the library may call a benchmark function several
// times.
struct Level {
    Engine engine;
    Scene& scene() { return engine.scene(); }

    Level() {
        // The override holds from before the first object until the warm-up frames are over.
        PhysicsSettings::SetOverride(PhysicsSettings{});
        Scene& s = scene();
        auto* floor = s.CreateObject("Floor")->AddComponent<BoxCollider>();
        floor->size = Vector3(200, 1, 200);
        // The box is 1 high and centred at -0.5, so its top lies at y = 0.
        floor->transform().SetPosition(Vector3(50, -0.5f, 50));
        for (int i = 0; i < kTriggers; ++i) {
            auto* fire = s.CreateObject("Fire")->AddComponent<BoxCollider>();
            fire->isTrigger = true;
            fire->size = Vector3(3);
            // The triggers stand on the circle the chasers follow. 0.63 is close to a tenth of a
            // full turn in radians, so ten of them spread almost evenly.
            fire->transform().SetPosition(
                Vector3(50 + 30 * std::cos(i * 0.63f), 1, 50 + 30 * std::sin(i * 0.63f)));
        }
        for (int i = 0; i < kDriven; ++i) {
            SceneObject* o = s.CreateObject("Fireman");
            // Rows of ten, 2 apart: body 23 starts at x = 26, z = 24. With a radius of 0.3 no two
            // overlap at the start.
            o->transform().SetPosition(Vector3(20 + (i % 10) * 2.0f, 1, 20 + (i / 10) * 2.0f));
            auto* c = o->AddComponent<CapsuleCollider>();
            c->radius = 0.3f;
            c->height = 1.8f;
            o->AddComponent<Rigidbody>()->constraints = 80;
            o->AddComponent<Chaser>()->phase = i * 0.1f;
        }
        for (int i = 0; i < kLoose; ++i) {
            SceneObject* o = s.CreateObject("Crate");
            o->transform().SetPosition(Vector3(60 + i * 1.5f, 2 + i, 60));
            o->AddComponent<BoxCollider>();
            o->AddComponent<Rigidbody>();
        }
        for (int i = 0; i < kKinematic; ++i) {
            SceneObject* o = s.CreateObject("Engine");
            // At the shuttle's height of 1 the underside is at 0.25, clear of the floor.
            o->AddComponent<BoxCollider>()->size = Vector3(2, 1.5f, 4);
            o->AddComponent<Rigidbody>()->kinematic = true;
            o->AddComponent<Shuttle>();
        }
        engine.TickFrames(50, kStep);  // everyone joined and the crates have landed
        PhysicsSettings::SetOverride(std::nullopt);
    }

    // Map blocks below the floor, the way the toolkit builds them: root, layer objects, block objects.
    void AddBlocks(bool queryOnly) {
        Scene& s = scene();
        SceneObject* root = s.CreateObject("Map");
        root->transform().SetPosition(Vector3(0, -12, 0));
        for (int y = 0; y < kLayers; ++y) {
            SceneObject* layer = s.CreateObject("Layer", &root->transform());
            for (int x = 0; x < kGrid; ++x)
                for (int z = 0; z < kGrid; ++z) {
                    SceneObject* block = s.CreateObject("B", &layer->transform());
                    // The layer objects keep no offset of their own; the height is in the block.
                    // With the root at -12, centres run from y = -12 to -3, below the floor's
                    // underside at -1.
                    block->transform().SetLocalPosition(Vector3(x, y, z));
                    auto* box = block->AddComponent<BoxCollider>();
                    // Must be set before the next tick, in which the box joins the world.
                    box->queryOnly = queryOnly;
                }
        }
    }
};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One frame with exactly one physics step.
void StepLevel(benchmark::State& state, Level& level) {
    auto& world = PhysicsWorld::For(level.scene());
    for (auto _ : state)
        level.engine.Tick(kStep);
    // Read after the timed loop, so the counts cost nothing and describe the last step.
    state.counters["bodies"] = world.bodyCount();
    state.counters["simulated colliders"] = world.simulatedColliderCount();
    state.counters["query-only colliders"] = world.queryOnlyColliderCount();
    state.counters["touching pairs"] = world.touchingPairCount();
}

void BM_Step_Level(benchmark::State& state) {
    static Level level;
    StepLevel(state, level);
}
BENCHMARK(BM_Step_Level)->Unit(benchmark::kMicrosecond);

// The reference: the same bodies and volumes in a bare Bullet world, velocities set by hand, manifolds
// scanned once (what any trigger reporting needs at least).
void BM_Step_BareBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Declared after the world and so destroyed before it, which is why the bodies are taken out
    // of the world at the end.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    // Takes ownership of the shape and the body; the returned pointer is valid as long as the
    // objects vector.
    auto add = [&](btCollisionShape* shape, const btVector3& at, float mass, int flags) {
        shapes.emplace_back(shape);
        btVector3 inertia(0, 0, 0);
        // Bullet treats mass 0 as immovable, and such a body keeps zero inertia.
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        auto* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        // Adds to the flags instead of replacing them, since the constructor has already marked a
        // massless body as static.
        body->setCollisionFlags(body->getCollisionFlags() | flags);
        // Without this, resting bodies would fall asleep and the step would get cheaper over time.
        body->forceActivationState(DISABLE_DEACTIVATION);
        objects.emplace_back(body);
        world.addRigidBody(body);
        return body;
    };
    // Bullet takes half extents, so this is the 200 × 1 × 200 floor of Level.
    add(new btBoxShape(btVector3(100, 0.5f, 100)), btVector3(50, -0.5f, 50), 0, 0);
    for (int i = 0; i < kTriggers; ++i)
        add(new btBoxShape(btVector3(1.5f, 1.5f, 1.5f)),
            btVector3(50 + 30 * std::cos(i * 0.63f), 1, 50 + 30 * std::sin(i * 0.63f)), 0,
            btCollisionObject::CF_NO_CONTACT_RESPONSE);
    std::vector<btRigidBody*> driven;
    for (int i = 0; i < kDriven; ++i) {
        // Bullet's capsule height leaves out the caps: 1.2 + 2 × 0.3 = 1.8, the height used in
        // Level.
        btRigidBody* b = add(new btCapsuleShape(0.3f, 1.2f),
                             btVector3(20 + (i % 10) * 2.0f, 1, 20 + (i / 10) * 2.0f), 1, 0);
        b->setAngularFactor(btVector3(0, 1, 0));
        driven.push_back(b);
    }
    for (int i = 0; i < kLoose; ++i)
        add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), btVector3(60 + i * 1.5f, 2 + i, 60), 1, 0);
    btRigidBody* shuttle = add(new btBoxShape(btVector3(1, 0.75f, 2)), btVector3(50, 1, 50), 0,
                               btCollisionObject::CF_KINEMATIC_OBJECT);
    float t = 0;
    int touching = 0;
    auto step = [&] {
        t += kStep;
        for (size_t i = 0; i < driven.size(); ++i) {
            const float phase = static_cast<float>(i) * 0.1f + t;
            const btVector3 target(50 + 30 * std::cos(phase), 1, 50 + 30 * std::sin(phase));
            btVector3 d = target - driven[i]->getWorldTransform().getOrigin();
            d.setY(0);
            // The limit is on the squared length, so it matches a distance of 1e-3.
            if (d.length2() > 1e-6f) d.normalize();
            driven[i]->setLinearVelocity(btVector3(d.x() * 3, driven[i]->getLinearVelocity().y(), d.z() * 3));
        }
        shuttle->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(50 + 20 * std::sin(t), 1, 50)));
        // With zero substeps Bullet advances once by exactly the time given, instead of collecting
        // time and perhaps doing no step or two.
        world.stepSimulation(kStep, 0, kStep);
        touching = 0;
        // A manifold can exist for a pair whose bounds merely overlap, so only those with a
        // contact point count.
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
    };
    // The same 50 warm-up steps as Level, outside the timing.
    for (int i = 0; i < 50; ++i)
        step();
    for (auto _ : state)
        step();
    state.counters["touching manifolds"] = touching;
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
}
BENCHMARK(BM_Step_BareBullet)->Unit(benchmark::kMicrosecond);

// The base constructor has finished its warm-up before the blocks are added, so neither time
// includes building the level.
struct LevelWithBlocks : Level {
    double createMs = 0, joinMs = 0;
    explicit LevelWithBlocks(bool queryOnly) {
        const auto start = std::chrono::steady_clock::now();
        AddBlocks(queryOnly);
        const auto created = std::chrono::steady_clock::now();
        engine.Tick(kStep);  // they join the world in this step
        createMs = Milliseconds(created - start);
        // The tick also simulates the level once, so this is the joining plus one ordinary step.
        joinMs = Milliseconds(std::chrono::steady_clock::now() - created);
    }
    void Report(benchmark::State& state) const {
        state.counters["objects ms"] = createMs;  // scene objects and components
        state.counters["join ms"] = joinMs;       // first step: the boxes join the world
    }
};

void BM_Step_Level_100KQueryOnlyBoxes(benchmark::State& state) {
    static LevelWithBlocks level(true);
    StepLevel(state, level);
    level.Report(state);
}
BENCHMARK(BM_Step_Level_100KQueryOnlyBoxes)->Unit(benchmark::kMicrosecond);

// The reference: the same boxes as ordinary static colliders of the simulated world.
void BM_Step_Level_100KStaticBoxes(benchmark::State& state) {
    static LevelWithBlocks level(false);
    StepLevel(state, level);
    level.Report(state);
}
BENCHMARK(BM_Step_Level_100KStaticBoxes)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The block probe: a sphere of radius 0.1 at a block centre, on all layers, ignoring triggers, into a
// 16-entry buffer.
void QueryBlocks(benchmark::State& state, Level& level) {
    auto& world = PhysicsWorld::For(level.scene());
    Collider* buffer[16];
    int i = 0, found = 0;
    for (auto _ : state) {
        // Multipliers without a common factor with the grid sizes reach every coordinate on each
        // axis while jumping between distant blocks. Probe 3 goes to (11, -11, 59); the sequence
        // repeats after 100 probes.
        const Vector3 centre((i * 37) % kGrid, -12 + (i * 7) % kLayers, (i * 53) % kGrid);
        found += world.QuerySphere(centre, 0.1f, buffer, 16, PhysicsWorld::kAllLayers, false);
        ++i;
    }
    // One hit per probe makes the sum equal to the number of probes.
    if (found != i) state.SkipWithError("every probe must find exactly its block");
}

void BM_OverlapSphere_100KQueryOnlyBoxes(benchmark::State& state) {
    // No tick runs during the queries; the boxes are already in the world from the constructor's
    // tick.
    static LevelWithBlocks level(true);
    QueryBlocks(state, level);
}
BENCHMARK(BM_OverlapSphere_100KQueryOnlyBoxes)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere_100KStaticBoxes(benchmark::State& state) {
    static LevelWithBlocks level(false);
    QueryBlocks(state, level);
}
BENCHMARK(BM_OverlapSphere_100KStaticBoxes)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The probe right after each step of the level: the world first reads again the query-only colliders
// under whatever moved (here the bodies, none of them over a block); the step alone is
// BM_Step_Level_100KQueryOnlyBoxes.
void BM_StepThenOverlapSphere_100KQueryOnlyBoxes(benchmark::State& state) {
    static LevelWithBlocks level(true);
    auto& world = PhysicsWorld::For(level.scene());
    Collider* buffer[16];
    int found = 0;
    for (auto _ : state) {
        level.engine.Tick(kStep);
        found += world.QuerySphere(Vector3(37, -12, 53), 0.1f, buffer, 16, PhysicsWorld::kAllLayers, false);
    }
    if (found != state.iterations()) state.SkipWithError("every probe must find exactly its block");
}
BENCHMARK(BM_StepThenOverlapSphere_100KQueryOnlyBoxes)->Unit(benchmark::kMicrosecond);

// The probe after the map's root moved: every one of the 100,000 boxes is read again.
void BM_OverlapSphere_AfterTheMapMoved(benchmark::State& state) {
    static LevelWithBlocks level(true);
    auto& world = PhysicsWorld::For(level.scene());
    Transform& map = level.scene().Find("Map")->transform();
    Collider* buffer[16];
    int i = 0, found = 0;
    for (auto _ : state) {
        const float dx = static_cast<float>(i % 2);
        map.SetPosition(Vector3(dx, -12, 0));
        found +=
            world.QuerySphere(Vector3(37 + dx, -12, 53), 0.1f, buffer, 16, PhysicsWorld::kAllLayers, false);
        ++i;
    }
    if (found != i) state.SkipWithError("every probe must find exactly its block");
}
BENCHMARK(BM_OverlapSphere_AfterTheMapMoved)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
