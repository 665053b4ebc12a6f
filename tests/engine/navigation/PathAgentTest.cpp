#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "NavigationTestScene.h"

namespace navigation_test {
namespace {

using engine::PathAgent;

class PathAgentTest : public NavigationTest {
  public:
    // A 20 x 20 m floor and, unless told otherwise, a wall 8 m long and 1 m thick across the middle:
    // x in [-4, 4], z in [-0.5, 0.5].
    void Level(bool wall = true) {
        Ground(20);
        if (wall) WallAlongX(-4, 4, 0);
        ASSERT_TRUE(Surface(0.5f)->Bake());
    }
    const Footprint wall{-4, 4, -0.5f, 0.5f};
};

TEST_F(PathAgentTest, FindsItsWayRoundAWallWithoutEverEnteringIt) {
    struct Case {
        const char* name;
        std::function<void(PathAgent&)> equip;
    };
    const std::vector<Case> cases = {
        {"plain object", [](PathAgent&) {}},
        // The transform is still what the agent moves; the body is teleported after it.
        {"with a dynamic body",
         [](PathAgent& a) {
             auto* capsule = a.object().AddComponent<engine::CapsuleCollider>();
             capsule->radius = 0.4f;
             capsule->center = Vector3(0, 1, 0);
             a.object().AddComponent<engine::Rigidbody>()->constraints =
                 engine::RigidbodyConstraints::FreezeRotation;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene(c.name);
        Level();
        PathAgent* agent = Agent("Runner", Vector3(0, 0, -5));
        c.equip(*agent);
        const Vector3 goal(0, 0, 5);
        EXPECT_TRUE(agent->SetDestination(goal));
        float widest = 0;
        const int frames = Run(600, [&] {
            const Vector3 p = Position(agent);
            EXPECT_FALSE(wall.Contains(p)) << "in the wall at " << p.x << ", " << p.z;
            widest = std::max(widest, std::abs(p.x));
            return Flat(p, goal) < 0.05f;
        });
        EXPECT_LT(frames, 600) << "stuck at " << Position(agent).x << ", " << Position(agent).z;
        EXPECT_GT(widest, 4.0f);  // round the end of the wall
        EXPECT_NEAR(Position(agent).y, 0, 0.05f);
        // 12.7 m round the wall's end at 3.5 m/s, plus speeding up and braking.
        EXPECT_GT(frames, 150);
    }
}

// A dynamic body that the agent carries stays on the floor, during the walk and once the agent lets
// it go: gravity must not build up in the body's velocity from one placement to the next, however
// small its collider. (A body a few centimetres tall, placed back on the mesh every step, kept all of
// its fall; let go, it went through the floor.)
TEST_F(PathAgentTest, ADynamicBodyItCarriesStaysOnTheFloorAndIsLetGoThere) {
    struct Case {
        const char* name;
        float radius, height;
    };
    const Case cases[] = {{"person-sized", 0.4f, 2.0f}, {"a few centimetres", 0.04f, 0.16f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene(c.name);
        Level(false);
        PathAgent* agent = Agent("Runner", Vector3(-6, 0, 0));
        auto* capsule = agent->object().AddComponent<engine::CapsuleCollider>();
        capsule->radius = c.radius;
        capsule->height = c.height;
        capsule->center = Vector3(0, c.height / 2, 0);
        auto* body = agent->object().AddComponent<engine::Rigidbody>();
        body->constraints =
            engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ;
        agent->speed = 1.5f;
        agent->SetDestination(Vector3(6, 0, 0));
        float fastestDown = 0;
        Run(150, [&] {
            fastestDown = std::min(fastestDown, body->velocity().y);
            return false;
        });
        EXPECT_GT(Position(agent).x, -2.0f) << "it walked";
        EXPECT_GT(fastestDown, -0.5f) << "falling while carried";
        agent->SetEnabled(false);
        float lowest = 0;
        Run(25, [&] {
            lowest = std::min(lowest, Position(agent).y);
            return false;
        });
        EXPECT_GT(lowest, -0.05f) << "let go, it fell into the floor";
    }
}

TEST_F(PathAgentTest, SwitchedOffItStaysWhereItIsAndSwitchedOnItCarriesOn) {
    struct Case {
        const char* name;
        std::function<void(PathAgent&, bool)> set;
    };
    const std::vector<Case> cases = {
        {"component", [](PathAgent& a, bool on) { a.SetEnabled(on); }},
        {"object", [](PathAgent& a, bool on) { a.object().SetActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene(c.name);
        Level(false);
        PathAgent* agent = Agent("Runner", Vector3(-8, 0, 0));
        const Vector3 goal(8, 0, 0);
        agent->SetDestination(goal);
        Run(30);
        const Vector3 stopped = Position(agent);
        ASSERT_GT(stopped.x, -7.5f);
        EXPECT_EQ(navigation().agentCount(), 1);

        c.set(*agent, false);
        EXPECT_FALSE(agent->isOnNavMesh());
        EXPECT_EQ(navigation().agentCount(), 0);
        Run(100, [&] {
            EXPECT_EQ(Position(agent), stopped);
            return false;
        });

        // Moved while off: on again, it starts from where its object is now.
        agent->transform().SetPosition(Vector3(-4, 0, 5));
        c.set(*agent, true);
        EXPECT_TRUE(agent->isOnNavMesh());
        EXPECT_LT(Flat(Position(agent), Vector3(-4, 0, 5)), 1e-3f);
        const int frames = Run(400, [&] { return Flat(Position(agent), goal) < 0.05f; });
        EXPECT_LT(frames, 400);
    }
}

// Switched on, another agent is steered round; switched off, it is walked through.
TEST_F(PathAgentTest, OnlyAgentsSwitchedOnAreAvoided) {
    for (bool blockerOn : {true, false}) {
        SCOPED_TRACE(blockerOn ? "blocker on" : "blocker off");
        FreshScene("crowd");
        Level(false);
        PathAgent* blocker = Agent("Blocker", Vector3(0, 0, 0));
        PathAgent* runner = Agent("Runner", Vector3(-6, 0, 0));
        blocker->SetEnabled(blockerOn);
        const Vector3 goal(6, 0, 0);
        runner->SetDestination(goal);
        float closest = std::numeric_limits<float>::max();
        const int frames = Run(400, [&] {
            closest = std::min(closest, Flat(Position(runner), Position(blocker)));
            return Flat(Position(runner), goal) < 0.05f;
        });
        EXPECT_LT(frames, 400);
        if (blockerOn) {
            EXPECT_GT(closest, 0.7f);  // their radii add up to 1 m
        } else {
            EXPECT_LT(closest, 0.05f);
        }
    }
}

TEST_F(PathAgentTest, AgentOffTheMeshIsPutOnTheNearestPolygon) {
    struct Case {
        const char* name;
        Vector3 start;
        Vector3 expected;
    };
    const std::vector<Case> cases = {
        {"above the floor", Vector3(2, 3, 1), Vector3(2, 0, 1)},
        {"below the floor", Vector3(-3, -4, 2), Vector3(-3, 0, 2)},
        {"far beyond a corner", Vector3(50, 10, 60), Vector3(9.5f, 0, 9.5f)},
        {"inside the wall", Vector3(1, 1, -0.3f), Vector3(1, 0, -1)},
        // So far that Detour's own distances would overflow, and its search box would cover more tile
        // cells than it could ever visit.
        {"near the float limit", Vector3(3.4e34f, 0, -2e34f), Vector3(9.5f, 0, -9.5f)},
    };
    for (bool bakeFirst : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bakeFirst ? ", mesh first" : ", agent first"));
            FreshScene(c.name);
            Ground(20);
            WallAlongX(-4, 4, 0);
            engine::NavSurface* surface = Surface(0.5f);
            if (bakeFirst) {
                ASSERT_TRUE(surface->Bake());
            }
            PathAgent* agent = Agent("Lost", c.start);
            if (!bakeFirst) {
                // Nothing to stand on yet: left where it is.
                EXPECT_FALSE(agent->isOnNavMesh());
                EXPECT_EQ(Position(agent), c.start);
                ASSERT_TRUE(surface->Bake());
            }
            EXPECT_TRUE(agent->isOnNavMesh());
            const Vector3 p = Position(agent);
            EXPECT_NEAR(p.x, c.expected.x, 0.3f);
            EXPECT_NEAR(p.y, c.expected.y, 0.05f);
            EXPECT_NEAR(p.z, c.expected.z, 0.3f);
        }
}

TEST_F(PathAgentTest, DestinationOffTheMeshOrOutOfReachMeansTheNearestReachablePoint) {
    struct Case {
        const char* name;
        std::function<void(PathAgentTest&)> build;
        Vector3 destination;
        Footprint end;  // where the agent must come to rest
    };
    const std::vector<Case> cases = {
        {"beyond the floor's edge", [](PathAgentTest&) {}, Vector3(0, 0, 30), {-0.3f, 0.3f, 9.2f, 9.6f}},
        {"high in the air", [](PathAgentTest&) {}, Vector3(2, 40, 3), {1.9f, 2.1f, 2.9f, 3.1f}},
        {"near the float limit", [](PathAgentTest&) {}, Vector3(1e38f, 0, 0), {9.2f, 9.6f, -0.3f, 0.3f}},
        // Inside the wall, nearer its south face: the south side, not round the end to the north.
        {"inside a wall",
         [](PathAgentTest& t) { t.WallAlongX(-4, 4, 0, 2); },
         Vector3(0, 1, -0.5f),
         {-0.3f, 0.3f, -1.8f, -1.3f}},
        // On the floor of a closed pen: on the mesh but out of reach. The agent stops outside the pen's
        // west wall (outer face at x = 3.75), the reachable point nearest the destination, which is
        // nearer that wall than the others.
        {"in a closed pen",
         [](PathAgentTest& t) {
             t.Box("West", Vector3(4, 1, 0), Vector3(0.5f, 2, 4.5f));
             t.Box("East", Vector3(8, 1, 0), Vector3(0.5f, 2, 4.5f));
             t.Box("North", Vector3(6, 1, 2), Vector3(4.5f, 2, 0.5f));
             t.Box("South", Vector3(6, 1, -2), Vector3(4.5f, 2, 0.5f));
         },
         Vector3(5, 0, 0),
         {2.8f, 3.5f, -0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScene(c.name);
        Ground(20);
        c.build(*this);
        ASSERT_TRUE(Surface(0.5f)->Bake());
        PathAgent* agent = Agent("Runner", Vector3(-5, 0, -5));
        agent->SetDestination(c.destination);
        Run(500);
        const Vector3 rest = Position(agent);
        EXPECT_TRUE(c.end.Contains(rest)) << "at " << rest.x << ", " << rest.z;
        EXPECT_FALSE(agent->hasPath());
        EXPECT_EQ(agent->velocity(), Vector3(0));
        Run(50);  // and stays there
        EXPECT_LT(Flat(Position(agent), rest), 1e-3f);
    }
}

TEST_F(PathAgentTest, PlacesAndDestinationsThatAreNotFiniteAreLeftAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Ground(20);
    ASSERT_TRUE(Surface(0.5f)->Bake());
    for (const Vector3& bad : {Vector3(nan, 0, 0), Vector3(0, inf, 0), Vector3(0, 0, -inf)}) {
        SCOPED_TRACE(testing::Message() << bad.x << ", " << bad.y << ", " << bad.z);
        EXPECT_FALSE(navigation().mesh()->Nearest(bad).has_value());
        // Neither placed nor moved by navigation.
        PathAgent* lost = Agent("Lost", bad);
        Run(5);
        EXPECT_FALSE(lost->isOnNavMesh());
        // A destination that is not finite leads nowhere: the agent stays where it is.
        PathAgent* walker = Agent("Walker", Vector3(-5, 0, -5));
        EXPECT_FALSE(walker->SetDestination(bad));
        Run(50);
        EXPECT_LT(Flat(Position(walker), Vector3(-5, 0, -5)), 1e-3f);
        EXPECT_FALSE(walker->hasPath());
        scene().DestroyImmediate(&lost->object());
        scene().DestroyImmediate(&walker->object());
    }
}

TEST_F(PathAgentTest, StopsAtTheStoppingDistanceAndStaysStopped) {
    for (float stop : {0.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(stop);
        FreshScene("stop");
        Level(false);
        PathAgent* agent = Agent("Runner", Vector3(-6, 0, 0));
        agent->stoppingDistance = stop;
        const Vector3 goal(6, 0, 0);
        agent->SetDestination(goal);
        Run(30);
        EXPECT_TRUE(agent->hasPath());
        EXPECT_NEAR(agent->remainingDistance(), Flat(Position(agent), goal), 0.01f);
        EXPECT_GT(glm::length(agent->velocity()), 1.0f);
        Run(400);
        const float d = Flat(Position(agent), goal);
        EXPECT_LE(d, stop + 0.02f);
        EXPECT_GE(d, stop - 0.1f);  // at most one step's travel inside
        EXPECT_FALSE(agent->hasPath());
        EXPECT_LE(agent->remainingDistance(), stop + 0.02f);
        EXPECT_EQ(agent->velocity(), Vector3(0));
        const Vector3 rest = Position(agent);
        agent->SetDestination(goal);  // the same destination again changes nothing
        Run(50);
        EXPECT_EQ(Position(agent), rest);
    }
}

TEST_F(PathAgentTest, TurnsToFaceWhereItGoesAtItsAngularSpeed) {
    for (bool turn : {true, false}) {
        SCOPED_TRACE(turn ? "turning" : "not turning");
        FreshScene("turn");
        Level(false);
        PathAgent* agent = Agent("Runner", Vector3(-6, 0, 0));  // facing +Z
        agent->updateRotation = turn;
        agent->angularSpeed = 90;
        agent->SetDestination(Vector3(6, 0, 0));
        Run(10);
        const float after10 = engine::math::Angle(agent->transform().rotation(), engine::math::Identity());
        Run(100);
        const Vector3 forward = agent->transform().forward();
        if (turn) {
            EXPECT_LE(after10, 90 * 10 * kStep + 0.1f);
            EXPECT_GT(after10, 5.0f);
            EXPECT_GT(glm::dot(forward, Vector3(1, 0, 0)), 0.999f);
        } else {
            EXPECT_EQ(agent->transform().rotation(), engine::math::Identity());
        }
    }
}

// Agents standing a couple of metres to one side of a destination must not hold the arriving one
// short of it.
TEST_F(PathAgentTest, ArrivesWithAgentsStandingBesideItsDestination) {
    Level(false);
    for (const Vector3 at : {Vector3(2, 0, 3), Vector3(2, 0, 5), Vector3(3.5f, 0, 4)})
        Agent("Standing", at);
    PathAgent* runner = Agent("Runner", Vector3(0, 0, -6));
    const Vector3 goal(0, 0, 3);
    runner->SetDestination(goal);
    Run(400);
    EXPECT_LT(Flat(Position(runner), goal), 0.02f);
    EXPECT_FALSE(runner->hasPath());
    EXPECT_EQ(runner->remainingDistance(), 0);
}

// Moves of the transform made by others are taken over: a push slides along the mesh and stops at
// walls, a jump puts the agent where it landed.
TEST_F(PathAgentTest, TakesOverMovesOfItsTransform) {
    Level();
    PathAgent* agent = Agent("Runner", Vector3(0, 0, -2));
    Run(1);
    agent->transform().SetPosition(Vector3(0.5f, 0, 0));  // 2 m, into the wall
    Run(1);
    EXPECT_FALSE(wall.Contains(Position(agent)));
    EXPECT_NEAR(Position(agent).x, 0.5f, 0.05f);
    EXPECT_LT(Position(agent).z, -0.9f);

    agent->transform().SetPosition(Vector3(2, 0, 6));  // over the wall: too far for a push
    Run(1);
    EXPECT_LT(Flat(Position(agent), Vector3(2, 0, 6)), 1e-3f);

    EXPECT_TRUE(agent->Warp(Vector3(-3, 5, -6)));
    EXPECT_LT(Flat(Position(agent), Vector3(-3, 0, -6)), 1e-3f);
    EXPECT_NEAR(Position(agent).y, 0, 0.05f);
}

TEST_F(PathAgentTest, ABakeUnderWayAgentsPutsThemOnTheNewMesh) {
    Level(false);
    PathAgent* agent = Agent("Runner", Vector3(-6, 0, -6));
    const Vector3 goal(6, 0, 6);
    agent->SetDestination(goal);
    Run(60);
    const Vector3 before = Position(agent);
    WallAlongX(-10, 4, 0);  // now in the way
    ASSERT_TRUE(navigation().Bake());
    EXPECT_EQ(navigation().bakeCount(), 2);
    EXPECT_LT(Flat(Position(agent), before), 1e-3f);
    const int frames = Run(600, [&] {
        EXPECT_FALSE((Footprint{-10, 4, -0.5f, 0.5f}.Contains(Position(agent))));
        return Flat(Position(agent), goal) < 0.05f;
    });
    EXPECT_LT(frames, 600);
}

TEST_F(PathAgentTest, ResetPathStopsAndDestroyedAgentsLeaveTheCrowd) {
    Level(false);
    PathAgent* a = Agent("A", Vector3(-6, 0, 0));
    PathAgent* b = Agent("B", Vector3(-6, 0, 3));
    a->SetDestination(Vector3(6, 0, 0));
    b->SetDestination(Vector3(6, 0, 3));
    Run(40);
    a->ResetPath();
    EXPECT_FALSE(a->hasDestination());
    Run(60);  // brakes to a stop
    const Vector3 rest = Position(a);
    Run(20);
    EXPECT_LT(Flat(Position(a), rest), 1e-4f);
    EXPECT_LT(rest.x, 2.0f);

    scene().Destroy(&b->object());
    Run(1);
    EXPECT_EQ(navigation().agentCount(), 1);
    a->SetDestination(Vector3(6, 0, 0));
    EXPECT_LT(Run(300, [&] { return Flat(Position(a), Vector3(6, 0, 0)) < 0.05f; }), 300);
}

}  // namespace
}  // namespace navigation_test
