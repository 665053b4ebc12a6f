/*
 * Checks which layer pairs may touch, with the matrix set beforehand through PhysicsSettings or
 * changed later on the running world. Settings are overridden before the first collider is
 * created, because that is what brings the scene's world into being. A filter change acts on pairs
 * that already touch: the next step ends or starts them with the usual callbacks.
 */
#include "PhysicsTestScene.h"

#include "engine/core/SceneObject.h"

namespace physics_test {
namespace {

class LayerTest : public PhysicsTest {
  protected:
    // A body resting in a trigger volume and a solid floor under a falling crate, on the given layers.
    Recorder* ZoneWithBall(int zoneLayer, int ballLayer) {
        // Zone and ball share a centre, so they overlap from the first step and only their layers
        // decide whether the zone's Recorder, which is returned, hears of it.
        auto* zone = Box("Zone", Vector3(0), Vector3(2), true);
        zone->object().SetLayer(zoneLayer);
        auto* ball = Ball("Ball", Vector3(0));
        ball->object().SetLayer(ballLayer);
        Body(ball);
        return Record(zone);
    }
};

TEST_F(LayerTest, IgnoredPairsFromTheSettingsDoNotMeet) {
    engine::PhysicsSettings s;
    s.SetLayersCollide(6, 12, false);
    engine::PhysicsSettings::SetOverride(s);
    Recorder* z = ZoneWithBall(12, 6);
    Step(3);
    EXPECT_EQ(z->triggerEnter, 0);
}

TEST_F(LayerTest, OtherPairsStillMeet) {
    engine::PhysicsSettings s;
    s.SetLayersCollide(6, 12, false);
    engine::PhysicsSettings::SetOverride(s);
    Recorder* z = ZoneWithBall(12, 7);
    Step(3);
    EXPECT_EQ(z->triggerEnter, 1);
}

TEST_F(LayerTest, IgnoredSolidsPassThroughEachOther) {
    engine::PhysicsSettings s;
    s.SetLayersCollide(8, 0, false);
    engine::PhysicsSettings::SetOverride(s);
    Box("Floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* crate = Box("Crate", Vector3(0, 1, 0));
    crate->object().SetLayer(8);
    Body(crate, true);
    Recorder* c = Record(crate);
    Step(50);
    // The floor was given no layer and counts as layer 0. A crate it stopped would rest at y 0.5;
    // one second of free fall takes this one far below -1.
    EXPECT_LT(Position(crate).y, -1);
    EXPECT_EQ(c->collisionEnter, 0);
}

TEST_F(LayerTest, ChangingAnObjectsLayerRefiltersItsPairs) {
    engine::PhysicsSettings s;
    s.SetLayersCollide(6, 12, false);
    engine::PhysicsSettings::SetOverride(s);
    Recorder* z = ZoneWithBall(0, 6);
    Step(2);
    EXPECT_EQ(z->triggerEnter, 1);
    scene().Find("Zone")->SetLayer(12);  // now ignored: the pair ends
    Step();
    EXPECT_EQ(z->triggerExit, 1);
    // The pair is now 12 and 7, which was never switched off, so the same two objects enter a
    // second time.
    scene().Find("Ball")->SetLayer(7);
    Step();
    EXPECT_EQ(z->triggerEnter, 2);
}

TEST_F(LayerTest, ChangingTheMatrixAtRunTime) {
    Recorder* z = ZoneWithBall(3, 4);
    Step();
    EXPECT_EQ(z->triggerEnter, 1);
    world().SetLayersCollide(3, 4, false);
    // The matrix is symmetric: a pair set as (3, 4) reads the same as (4, 3), and either order may
    // switch it back on.
    EXPECT_FALSE(world().LayersCollide(4, 3));
    Step();
    EXPECT_EQ(z->triggerExit, 1);
    world().SetLayersCollide(4, 3, true);
    Step();
    EXPECT_EQ(z->triggerEnter, 2);
}

TEST_F(LayerTest, QueriesIgnoreTheMatrix) {
    engine::PhysicsSettings s;
    s.SetLayersCollide(5, 5, false);
    engine::PhysicsSettings::SetOverride(s);
    Box("A", Vector3(0))->object().SetLayer(5);
    // Bit n of the mask selects layer n. Layer 5 does not even collide with itself here, yet the
    // query finds the box.
    EXPECT_EQ(Overlap(Vector3(0), 0.1f, 1u << 5), 1);
}

}  // namespace
}  // namespace physics_test
