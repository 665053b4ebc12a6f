/*
 * Gives physics tests a scene they can build, step and inspect in a few calls. A test makes
 * objects through the fixture's helpers, adds a body or a recorder to them, and advances the
 * engine in fixed steps. It then reads the recorder's counts and log, or asks the world which
 * colliders a sphere touches. The settings override is process-wide state, so the fixture sets it
 * before each test body runs and clears it afterwards.
 */
#pragma once
// A headless engine with default physics settings, and helpers that build bodies and colliders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Registration.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace physics_test {

using engine::Vector3;

// Counts every trigger and collision callback its object receives.
class Recorder : public engine::Component {
  public:
    int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
    int collisionEnter = 0, collisionExit = 0;
    engine::Collision lastEnter;
    // Entries keep the order the callbacks came in, and each names the other collider's object, so
    // a test can compare a whole sequence at once.
    std::vector<std::string> log;  // "enter:Other", "stay:Other", ...

    void OnTriggerBegin(engine::Collider& c) {
        ++triggerEnter;
        log.push_back("enter:" + c.object().name());
    }
    void OnTriggerInside(engine::Collider& c) {
        ++triggerStay;
        log.push_back("stay:" + c.object().name());
    }
    void OnTriggerEnd(engine::Collider& c) {
        ++triggerExit;
        log.push_back("exit:" + c.object().name());
    }
    void OnContactBegin(const engine::Collision& c) {
        ++collisionEnter;
        // Copied so that a test can still read the contact after the step that reported it.
        lastEnter = c;
        log.push_back("hit:" + c.collider->object().name());
    }
    void OnContactEnd(const engine::Collision& c) {
        ++collisionExit;
        log.push_back("left:" + c.collider->object().name());
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    // The members are built before this body runs, so the engine already exists here; the override
    // is in place before the test asks for a world.
    PhysicsTest() { engine::PhysicsSettings::SetOverride(engine::PhysicsSettings{}); }
    ~PhysicsTest() override { engine::PhysicsSettings::SetOverride(std::nullopt); }

    // One physics step long: Step(3) gives three physics steps, while a single 0.06 s frame also
    // gives three.
    static constexpr float kStep = 0.02f;
    void Step(int frames = 1) { e.TickFrames(frames, kStep); }
    engine::Scene& scene() { return e.scene(); }
    engine::PhysicsWorld& world() { return engine::PhysicsWorld::For(e.scene()); }

    engine::SceneObject* Object(const std::string& name, Vector3 position) {
        engine::SceneObject* o = scene().CreateObject(name);
        o->transform().SetPosition(position);
        return o;
    }
    engine::BoxCollider* Box(const std::string& name, Vector3 position, Vector3 size = Vector3(1),
                             bool trigger = false) {
        auto* box = Object(name, position)->AddComponent<engine::BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return box;
    }
    engine::SphereCollider* Ball(const std::string& name, Vector3 position, float radius = 0.5f) {
        auto* ball = Object(name, position)->AddComponent<engine::SphereCollider>();
        ball->radius = radius;
        return ball;
    }
    // A body on the collider's object, without gravity unless asked.
    static engine::Rigidbody* Body(engine::Collider* c, bool gravity = false) {
        // Without gravity a body keeps to a straight line, so a test can work out its place: 5 m/s
        // moves it 0.1 m per step.
        auto* rb = c->object().AddComponent<engine::Rigidbody>();
        rb->affectedByGravity = gravity;
        return rb;
    }
    static Recorder* Record(engine::Component* c) { return c->object().AddComponent<Recorder>(); }
    static Vector3 Position(engine::Component* c) { return c->transform().position(); }

    int Overlap(Vector3 centre, float radius, uint32_t mask = engine::PhysicsWorld::kAllLayers,
                bool triggers = true) {
        // Only the first entries, up to the returned count, belong to this query; the next call
        // reuses the same array.
        return world().QuerySphere(centre, radius, hits, kCapacity, mask, triggers);
    }
    bool Finds(engine::Collider* c, Vector3 centre, float radius) {
        // Searches with Overlap's defaults, so triggers and all layers count, and overwrites hits.
        const int n = Overlap(centre, radius);
        for (int i = 0; i < n; ++i)
            if (hits[i] == c) return true;
        return false;
    }

    static constexpr int kCapacity = 16;
    engine::Collider* hits[kCapacity] = {};
    engine::Engine e;
};

}  // namespace physics_test
