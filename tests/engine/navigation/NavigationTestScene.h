#pragma once
// A headless engine and helpers that build walls, floors and agents for navigation tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/navigation/DestinationFollower.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/navigation/PathAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace navigation_test {

using engine::Vector3;

// An axis-aligned rectangle on the ground (x and z).
struct Footprint {
    float minX, maxX, minZ, maxZ;
    bool Contains(const Vector3& p) const { return p.x > minX && p.x < maxX && p.z > minZ && p.z < maxZ; }
};

inline float Flat(const Vector3& a, const Vector3& b) {
    return glm::length(Vector3(a.x - b.x, 0, a.z - b.z));
}

// The helpers are public so that the builders in tables of cases can use them.
class NavigationTest : public ::testing::Test {
  public:
    NavigationTest() { engine::PhysicsSettings::SetOverride(engine::PhysicsSettings{}); }
    ~NavigationTest() override { engine::PhysicsSettings::SetOverride(std::nullopt); }

    static constexpr float kStep = 0.02f;
    engine::Scene& scene() { return e.scene(); }
    // Replaces the running scene (and with it the navigation and physics) by an empty one.
    void FreshScene(const std::string& name) { e.SetScene(std::make_unique<engine::Scene>(&e, name)); }
    engine::NavigationSystem& navigation() { return engine::NavigationSystem::For(e.scene()); }

    // A static box standing on y = 0 unless placed otherwise: `centre` is its middle.
    engine::BoxCollider* Box(const std::string& name, Vector3 centre, Vector3 size,
                             Vector3 euler = Vector3(0)) {
        engine::SceneObject* o = scene().CreateObject(name);
        o->transform().SetPosition(centre);
        o->transform().SetEuler(euler);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->size = size;
        return box;
    }
    // A square floor whose top is at y = 0.
    engine::BoxCollider* Ground(float size = 20) {
        return Box("Ground", Vector3(0, -0.5f, 0), Vector3(size, 1, size));
    }
    // A wall of height 2 along X through z, from x0 to x1, `thickness` across.
    engine::BoxCollider* WallAlongX(float x0, float x1, float z, float thickness = 1) {
        return Box("Wall", Vector3((x0 + x1) / 2, 1, z), Vector3(x1 - x0, 2, thickness));
    }
    engine::NavSurface* Surface(float agentRadius = 0.5f) {
        auto* s = scene().CreateObject("Navigation")->AddComponent<engine::NavSurface>();
        s->agentRadius = agentRadius;
        return s;
    }
    engine::PathAgent* Agent(const std::string& name, Vector3 position) {
        engine::SceneObject* o = scene().CreateObject(name);
        o->transform().SetPosition(position);
        return o->AddComponent<engine::PathAgent>();
    }
    // Steps frames of 0.02 s (one physics step each), calling `each` after every one; stops early
    // when `each` returns true. Returns the frames run.
    int Run(int frames, const std::function<bool()>& each = {}) {
        for (int i = 0; i < frames; ++i) {
            e.Tick(kStep);
            if (each && each()) return i + 1;
        }
        return frames;
    }
    static Vector3 Position(const engine::Component* c) { return c->transform().position(); }

    engine::Engine e;
};

}  // namespace navigation_test
