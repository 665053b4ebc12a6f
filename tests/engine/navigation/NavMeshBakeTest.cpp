#include <cmath>
#include <functional>
#include <vector>

#include "NavigationTestScene.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMeshBuilder.h"

namespace navigation_test {
namespace {

using engine::NavMesh;
using engine::NavMeshPathStatus;
using engine::NavSurface;

using NavMeshBakeTest = NavigationTest;

// Contours are simplified to within 1.3 cells and the radius is rounded up to whole cells (0.2 m).
constexpr float kEdgeTolerance = 0.3f;

TEST_F(NavMeshBakeTest, GroundGivesAMeshKeptTheAgentRadiusInsideItsEdges) {
    Ground(20);
    ASSERT_TRUE(Surface(0.5f)->Bake());
    const NavMesh* mesh = navigation().mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->polygonCount(), 0);
    EXPECT_EQ(navigation().lastBakeError(), "");

    const auto above = mesh->Nearest(Vector3(1, 1, 2));
    ASSERT_TRUE(above);
    EXPECT_NEAR(above->point.x, 1, 1e-3);
    // On the floor, not a voxel above it.
    EXPECT_NEAR(above->point.y, 0, 0.01);
    EXPECT_NEAR(above->point.z, 2, 1e-3);
    // However far away, a point finds the mesh's edge.
    const auto far = mesh->Nearest(Vector3(300, 40, 0));
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->point.x, 10 - 0.5f, kEdgeTolerance);
    EXPECT_NEAR(far->point.z, 0, kEdgeTolerance);
}

// Distance across the ground from `p` to a shape's footprint (0 inside it).
struct ObstacleCase {
    const char* name;
    std::function<void(NavMeshBakeTest&)> build;
    std::function<float(const Vector3&)> clearance;
};

TEST_F(NavMeshBakeTest, BoxesSpheresAndCapsulesCutTheirFootprintPlusTheRadius) {
    const float r = 0.5f;
    const std::vector<ObstacleCase> cases = {
        {"box", [](NavMeshBakeTest& t) { t.Box("Box", Vector3(0, 1, 0), Vector3(2, 2, 3)); },
         [](const Vector3& p) {
             return glm::length(glm::max(glm::abs(Vector3(p.x, 0, p.z)) - Vector3(1, 0, 1.5f), Vector3(0)));
         }},
        {"turned box",
         [](NavMeshBakeTest& t) { t.Box("Box", Vector3(0, 1, 0), Vector3(2, 2, 3), Vector3(0, 45, 0)); },
         [](const Vector3& p) {
             const Vector3 local =
                 glm::inverse(engine::math::FromEuler(Vector3(0, 45, 0))) * Vector3(p.x, 0, p.z);
             return glm::length(glm::max(glm::abs(local) - Vector3(1, 0, 1.5f), Vector3(0)));
         }},
        // Its widest circle (radius 1) is 0.5 m up: too low to walk under.
        {"sphere",
         [](NavMeshBakeTest& t) {
             auto* o = t.scene().CreateObject("Ball");
             o->transform().SetPosition(Vector3(0, 0.5f, 0));
             o->AddComponent<engine::SphereCollider>()->radius = 1;
         },
         [](const Vector3& p) { return glm::length(Vector3(p.x, 0, p.z)) - 1.0f; }},
        {"capsule lying along X",
         [](NavMeshBakeTest& t) {
             auto* o = t.scene().CreateObject("Pipe");
             o->transform().SetPosition(Vector3(0, 0.5f, 0));
             auto* c = o->AddComponent<engine::CapsuleCollider>();
             c->radius = 0.5f;
             c->height = 4;
             c->direction = 0;
         },
         [](const Vector3& p) {
             const float along = std::max(std::abs(p.x) - 1.5f, 0.0f);
             return std::hypot(along, p.z) - 0.5f;
         }},
    };
    for (const ObstacleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene(c.name);
        Ground(20);
        c.build(*this);
        ASSERT_TRUE(Surface(r)->Bake());
        // From inside the footprint and from all around it, the nearest mesh point is off the shape by
        // the radius, and no further than the nearest edge needs.
        for (int i = 0; i < 16; ++i) {
            const float a = 2 * engine::math::kPi * static_cast<float>(i) / 16;
            for (float d : {0.0f, 0.6f}) {
                const Vector3 probe(d * std::cos(a), 0.1f, d * std::sin(a));
                const auto near = navigation().mesh()->Nearest(probe);
                ASSERT_TRUE(near);
                EXPECT_GE(c.clearance(near->point), r - kEdgeTolerance)
                    << "probe " << probe.x << ", " << probe.z;
            }
        }
        EXPECT_LE(c.clearance(navigation().mesh()->Nearest(Vector3(0, 0.1f, 0))->point), r + kEdgeTolerance);
    }
}

// Only static, solid colliders are walls: the first case is one, the others must leave the floor under
// the box walkable.
TEST_F(NavMeshBakeTest, OnlyStaticSolidCollidersAreObstacles) {
    struct Case {
        const char* name;
        bool blocks;
        std::function<void(engine::BoxCollider&)> make;
    };
    const std::vector<Case> cases = {
        {"static box", true, [](engine::BoxCollider&) {}},
        {"trigger", false, [](engine::BoxCollider& b) { b.isTrigger = true; }},
        {"query-only", false, [](engine::BoxCollider& b) { b.queryOnly = true; }},
        {"switched off", false, [](engine::BoxCollider& b) { b.SetEnabled(false); }},
        {"object switched off", false, [](engine::BoxCollider& b) { b.object().SetActive(false); }},
        {"on a dynamic body", false,
         [](engine::BoxCollider& b) {
             b.object().AddComponent<engine::Rigidbody>()->affectedByGravity = false;
         }},
        {"on a kinematic body", false,
         [](engine::BoxCollider& b) { b.object().AddComponent<engine::Rigidbody>()->kinematic = true; }},
        {"under a parent's body", false,
         [](engine::BoxCollider& b) {
             auto* parent = b.scene().CreateObject("Cart");
             parent->AddComponent<engine::Rigidbody>()->kinematic = true;
             b.transform().SetParent(&parent->transform());
         }},
        {"on an agent's object", false,
         [](engine::BoxCollider& b) { b.object().AddComponent<engine::PathAgent>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene(c.name);
        Ground(20);
        engine::BoxCollider* box = Box("Box", Vector3(3, 1, 0), Vector3(2, 2, 2));
        c.make(*box);
        ASSERT_TRUE(Surface()->Bake());
        const auto near = navigation().mesh()->Nearest(Vector3(3, 0.1f, 0));
        ASSERT_TRUE(near);
        EXPECT_EQ(Flat(near->point, Vector3(3, 0, 0)) > 1, c.blocks);
    }
}

// A solid is solid: the floor inside a closed box is not a room an agent could be put into.
TEST_F(NavMeshBakeTest, NothingWalkableInsideABox) {
    Ground(20);
    Box("House", Vector3(0, 1.5f, 0), Vector3(6, 3, 6));
    ASSERT_TRUE(Surface()->Bake());
    for (const Vector3 probe : {Vector3(0, 0.2f, 0), Vector3(1.5f, 0.5f, -2), Vector3(-2, 1.5f, 2)}) {
        const auto near = navigation().mesh()->Nearest(probe);
        ASSERT_TRUE(near);
        const bool inside = Footprint{-3, 3, -3, 3}.Contains(near->point) && near->point.y < 2.9f;
        EXPECT_FALSE(inside) << near->point.x << ", " << near->point.y << ", " << near->point.z;
    }
}

TEST_F(NavMeshBakeTest, FailedBakesSayWhyAndLeaveNoMesh) {
    struct Case {
        const char* name;
        std::function<void(NavMeshBakeTest&)> build;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no colliders", [](NavMeshBakeTest&) {}, "no static colliders"},
        {"only a trigger",
         [](NavMeshBakeTest& t) { t.Box("Zone", Vector3(0), Vector3(5, 1, 5))->isTrigger = true; },
         "no static colliders"},
        {"only walls too steep to walk",
         [](NavMeshBakeTest& t) { t.Box("Pillar", Vector3(0, 5, 0), Vector3(0.5f, 10, 0.5f)); }, "nothing"},
        {"an area too large for the cell size", [](NavMeshBakeTest& t) { t.Ground(1000); }, "raise cellSize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene(c.name);
        c.build(*this);
        engine::LogCapture log;
        EXPECT_FALSE(Surface()->Bake());
        EXPECT_EQ(navigation().mesh(), nullptr);
        EXPECT_NE(navigation().lastBakeError().find(c.reason), std::string::npos)
            << navigation().lastBakeError();
        EXPECT_TRUE(log.Contains("not baked: " + navigation().lastBakeError()));
    }
}

// Each setting, baked with one value and then with another in the same scene, opens or closes a way.
TEST_F(NavMeshBakeTest, BakeSettingsDecideWhereAgentsCanGo) {
    struct Case {
        const char* name;
        std::function<void(NavMeshBakeTest&)> build;
        float NavSurface::*field;
        float open, closed;
        std::function<bool(const NavMesh&)> passes;
    };
    auto reaches = [](Vector3 from, Vector3 to) {
        return [from, to](const NavMesh& mesh) {
            std::vector<Vector3> corners;
            return mesh.CalculatePath(from, to, corners) == NavMeshPathStatus::Complete &&
                   NavMesh::PathLength(corners) < glm::length(to - from) + 0.5f;
        };
    };
    const std::vector<Case> cases = {
        // A 1.6 m gap in a wall from edge to edge: a 0.3 m agent fits through, a 0.9 m one does not.
        {"radius", [](NavMeshBakeTest& t) { t.WallAlongX(-10, -0.8f, 0), t.WallAlongX(0.8f, 10, 0); },
         &NavSurface::agentRadius, 0.3f, 0.9f, reaches(Vector3(0, 0, -5), Vector3(0, 0, 5))},
        // A 0.3 m step up onto a platform.
        {"climb", [](NavMeshBakeTest& t) { t.Box("Platform", Vector3(0, 0.15f, 0), Vector3(6, 0.3f, 6)); },
         &NavSurface::agentMaxClimb, 0.4f, 0.2f, reaches(Vector3(-8, 0, 0), Vector3(0, 0.3f, 0))},
        // A 30 degree ramp: walkable up to 45 degrees, not up to 20.
        {"slope",
         [](NavMeshBakeTest& t) { t.Box("Ramp", Vector3(0, 1, 0), Vector3(8, 0.2f, 4), Vector3(0, 0, 30)); },
         &NavSurface::agentMaxSlope, 45, 20,
         [](const NavMesh& mesh) { return mesh.Nearest(Vector3(0, 1.3f, 0))->point.y > 0.8f; }},
        // A slab 1.5 m above the floor: a 1.2 m agent walks under it, a 2 m one does not.
        {"height", [](NavMeshBakeTest& t) { t.Box("Slab", Vector3(0, 2, 0), Vector3(4, 1, 4)); },
         &NavSurface::agentHeight, 1.2f, 2.0f,
         [](const NavMesh& mesh) {
             const Vector3 p = mesh.Nearest(Vector3(0, 0.5f, 0))->point;
             return Flat(p, Vector3(0)) < 0.3f && p.y < 0.2f;
         }},
        // The 2 x 2 m top of a crate too high to climb, 1.2 x 1.2 m once shrunk by the radius: an island
        // kept unless islands must be larger.
        {"region area", [](NavMeshBakeTest& t) { t.Box("Crate", Vector3(0, 0.5f, 0), Vector3(2, 1, 2)); },
         &NavSurface::minRegionArea, 0.1f, 2.0f,
         [](const NavMesh& mesh) { return mesh.Nearest(Vector3(0, 1.2f, 0))->point.y > 0.9f; }},
        // A 1 m gap for a 0.3 m agent: 0.4 m of it is left at 0.1 m cells; with 0.5 m cells the radius
        // rounds up to a whole cell on each side and nothing is left.
        {"cell size", [](NavMeshBakeTest& t) { t.WallAlongX(-10, -0.5f, 0), t.WallAlongX(0.5f, 10, 0); },
         &NavSurface::cellSize, 0.1f, 0.5f, reaches(Vector3(0, 0, -5), Vector3(0, 0, 5))},
        // A 0.35 m step with the default 0.4 m climb: 4 cells of 0.1 m up against 4 allowed, but
        // 2 cells of 0.3 m against 1.
        {"cell height",
         [](NavMeshBakeTest& t) { t.Box("Step", Vector3(0, 0.175f, 0), Vector3(6, 0.35f, 6)); },
         &NavSurface::cellHeight, 0.1f, 0.3f, reaches(Vector3(-8, 0, 0), Vector3(0, 0.35f, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene(c.name);
        Ground(20);
        c.build(*this);
        NavSurface* surface = Surface(0.3f);
        surface->*c.field = c.open;
        ASSERT_TRUE(surface->Bake());
        EXPECT_TRUE(c.passes(*navigation().mesh())) << "with " << c.open;
        surface->*c.field = c.closed;
        ASSERT_TRUE(surface->Bake());
        EXPECT_FALSE(c.passes(*navigation().mesh())) << "with " << c.closed;
    }
}

TEST_F(NavMeshBakeTest, SettingsOutOfRangeAreClampedWithAWarning) {
    Ground(4);
    NavSurface* surface = Surface();
    surface->cellSize = 0;
    surface->agentMaxSlope = 120;
    engine::LogCapture log;
    ASSERT_TRUE(surface->Bake());
    EXPECT_EQ(navigation().bakedSettings().cellSize, 0.01f);
    EXPECT_EQ(navigation().bakedSettings().agentMaxSlope, 89.9f);
    EXPECT_TRUE(log.Contains("cellSize 0 is outside [0.01, 10]; using 0.01"));
    EXPECT_TRUE(log.Contains("agentMaxSlope 120 is outside [0, 89.9]; using 89.9"));
}

}  // namespace
}  // namespace navigation_test
