#pragma once
// The navigation of one scene: its baked nav mesh and the crowd of agents that move on it.
//
// Made by the first NavSurface or PathAgent of the scene (whichever wakes first) and owned by
// the scene. It bakes:
//   - when the scene starts (SceneSystem::OnSceneStarted), once every object has been woken;
//   - in its first physics step, when it was made in a scene that was already running;
//   - whenever Bake() is called.
// The mesh comes from the static colliders (NavMeshSourceGeometry::IsStaticObstacle), with the
// settings of the scene's first active NavSurface, or the defaults. Later changes to the
// colliders do not change the mesh until the next bake.
//
// Agents move in the physics steps, after the components' OnPhysicsUpdate, by the step length: in each
// step the agents switched on since the last one join, every agent takes up moves of its transform
// made by others and its new destination, the crowd advances and the agents place their objects.
// Time scale 0 therefore stops them, like the bodies.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBuildSettings.h"

class dtCrowd;

namespace engine {

class PathAgent;

class NavigationSystem final : public SceneSystem {
  public:
    static NavigationSystem& For(Scene& scene);
    static NavigationSystem* Find(const Scene& scene);

    explicit NavigationSystem(Scene& scene);
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // Bakes from the scene as it is now, with the first active NavSurface's settings (or the
    // defaults). Agents already on the old mesh are placed on the new one where their objects stand
    // and carry on to their destinations. False (with the reason in the log and in lastBakeError())
    // when no mesh came out of it; agents are then off the mesh and stand still.
    bool Bake();
    bool Bake(const NavMeshBuildSettings& settings);

    // The baked mesh; null before the first bake and after one that failed.
    const NavMesh* mesh() const { return mesh_.get(); }
    const NavMeshBuildSettings& bakedSettings() const { return bakedSettings_; }
    const std::string& lastBakeError() const { return lastBakeError_; }
    float lastBakeMilliseconds() const { return lastBakeMilliseconds_; }
    int bakeCount() const { return bakeCount_; }

    // Agents switched on, in the crowd or waiting for a mesh.
    int agentCount() const { return static_cast<int>(agents_.size()); }

    void OnSceneStarted(Scene& scene) override;
    void OnPhysicsStep(Scene& scene, float stepSeconds) override;

  private:
    friend class PathAgent;
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const;
    };

    void Register(PathAgent& agent);
    void Unregister(PathAgent& agent);
    // Puts the agent into the crowd at the mesh point nearest its object's feet (or `feet`) and moves
    // the object there; false without a mesh.
    bool Place(PathAgent& agent);
    bool Place(PathAgent& agent, const Vector3& feet);
    void Remove(PathAgent& agent);
    // Makes room in the crowd for `count` agents; a crowd that is too small is made anew, with every
    // agent placed again.
    void ReserveCrowd(int count);
    bool Warp(PathAgent& agent, const Vector3& position);
    void ResetPath(PathAgent& agent);
    // The steps of one physics step for one agent: before the crowd advances, and after.
    void TakeOverMoves(PathAgent& agent);
    void ApplyDestination(PathAgent& agent);
    void PlaceObject(PathAgent& agent, float stepSeconds);
    void RequestPath(PathAgent& agent, unsigned int polygon, const Vector3& point);

    Scene& scene_;
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    int crowdCapacity_ = 0;
    std::vector<PathAgent*> agents_;  // switched on, in the order they were
    NavMeshBuildSettings bakedSettings_;
    std::string lastBakeError_;
    float lastBakeMilliseconds_ = 0;
    int bakeCount_ = 0;
    bool bakePending_ = true;  // no bake yet
    double time_ = 0;          // sum of the physics steps run
};

}  // namespace engine
