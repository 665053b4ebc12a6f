#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/content/HeadlessRunner.h"
#include "engine/navigation/DestinationFollower.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/navigation/PathAgent.h"
#include "engine/navigation/Registration.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Registration.h"

namespace navigation_test {
namespace {

using engine::Vector3;

// A floor cut in two by a wall with a 1.6 m gap, an agent south of it following a goal to the north,
// and the nav mesh's agent radius as given.
std::string GapScene(float agentRadius) {
    return fmt::format(R"({{
  "name": "Gap",
  "objects": [
    {{"name": "Ground", "position": [0, -0.5, 0],
      "components": [{{"type": "BoxCollider", "fields": {{"size": [20, 1, 20]}}}}]}},
    {{"name": "West wall", "position": [-5.4, 1, 0],
      "components": [{{"type": "BoxCollider", "fields": {{"size": [9.2, 2, 1]}}}}]}},
    {{"name": "East wall", "position": [5.4, 1, 0],
      "components": [{{"type": "BoxCollider", "fields": {{"size": [9.2, 2, 1]}}}}]}},
    {{"name": "Navigation",
      "components": [{{"type": "NavSurface", "fields": {{"agentRadius": {}, "agentMaxSlope": 40}}}}]}},
    {{"name": "Goal", "id": "goal", "position": [0, 0, 5]}},
    {{"name": "Fireman", "position": [0, 0, -5], "components": [
      {{"type": "PathAgent", "fields": {{"speed": 5, "radius": 0.3, "stoppingDistance": 0.1}}}},
      {{"type": "DestinationFollower", "fields": {{"target": {{"ref": "goal"}}}}}}]}}
  ]
}})",
                       agentRadius);
}

// The settings come from the scene file and the mesh is baked when the scene starts: through the gap
// for a thin agent radius, not for a wide one.
TEST(NavigationContentTest, SceneFileSettingsAreBakedWhenTheSceneStarts) {
    engine::RegisterPhysicsTypes();
    engine::RegisterNavigationTypes();
    engine::PhysicsSettings::SetOverride(engine::PhysicsSettings{});
    for (float radius : {0.3f, 0.9f}) {
        SCOPED_TRACE(radius);
        engine::content::HeadlessRunner runner;
        runner.frameTime = 0.02f;
        engine::Scene& scene = runner.LoadSceneText(GapScene(radius));
        const engine::NavigationSystem* navigation = engine::NavigationSystem::Find(scene);
        ASSERT_NE(navigation, nullptr);
        EXPECT_EQ(navigation->bakeCount(), 1);
        ASSERT_NE(navigation->mesh(), nullptr);
        EXPECT_EQ(navigation->bakedSettings().agentRadius, radius);
        EXPECT_EQ(navigation->bakedSettings().agentMaxSlope, 40);

        auto* agent = scene.FindComponent<engine::PathAgent>();
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->speed, 5);
        EXPECT_EQ(agent->object().Find<engine::DestinationFollower>()->target.Get(),
                  &scene.Find("Goal")->transform());
        runner.Step(300);
        const Vector3 end = agent->transform().position();
        if (radius < 0.5f) {
            EXPECT_LT(glm::distance(end, Vector3(0, 0, 5)), 0.15f);
        } else {
            EXPECT_LT(end.z, -0.5f);  // still south of the wall, as near the goal as it gets
            EXPECT_LT(std::abs(end.x), 0.5f);
        }
    }
    engine::PhysicsSettings::SetOverride(std::nullopt);
}

}  // namespace
}  // namespace navigation_test
