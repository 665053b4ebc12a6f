#include "game/controls/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/crew/FollowedObject.h"
#include "game/flow/Level.h"
#include "game/hazards/Fire.h"

namespace {

float FlatDistance(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

void Autopilot::Reflect(engine::TypeBuilder& b) {
    b.Field("level", &Autopilot::level)
        .Field("joystick", &Autopilot::joystick)
        .Field("arriveDistance", &Autopilot::arriveDistance)
        .Field("slowDistance", &Autopilot::slowDistance)
        .Field("minTilt", &Autopilot::minTilt);
}

void Autopilot::Attach(engine::Scene& scene) {
    if (!scene.FindComponent<Level>()) return;
    scene.CreateObject("Autopilot")->AddComponent<Autopilot>();
}

void Autopilot::OnStart() {
    if (!level) level = scene().FindComponent<Level>();
    if (!joystick && level && level->followedObject) joystick = level->followedObject->joystick;
}

Fire* Autopilot::Target() const {
    if (!level || !level->followedObject) return nullptr;
    const engine::Vector3 from = level->followedObject->transform().position();
    Fire* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& fire : level->Fires()) {
        if (!fire || fire->onDestroy) continue;
        const float d = FlatDistance(from, fire->transform().position());
        if (d < bestDistance) {
            bestDistance = d;
            best = fire.Get();
        }
    }
    return best;
}

engine::Vector2 Autopilot::AxesFor(const engine::Vector3& direction) {
    // The engine drives along +X for the vertical axis and along -Z for the horizontal one.
    return {-direction.z, direction.x};
}

engine::Vector3 Autopilot::NextWaypoint(const engine::Vector3& from, const engine::Vector3& to) {
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(scene());
    const engine::NavMesh* mesh = nav ? nav->mesh() : nullptr;
    if (!mesh || mesh->CalculatePath(from, to, corners_) == engine::NavMeshPathStatus::None) return to;
    // The path starts at the mesh point under the engine; head for the first corner that is not it.
    for (size_t i = 1; i < corners_.size(); ++i)
        if (FlatDistance(from, corners_[i]) > arriveDistance)
            return i + 1 == corners_.size() ? to : corners_[i];
    return to;
}

void Autopilot::OnFrame() {
    if (!level || !joystick) return;
    if (level->LvlFinishedSuccess()) {
        if (!reported_) {
            reported_ = true;
            joystick->Reset();
            engine::Log::Info("level " + std::to_string(level->levelCount) + " won");
        }
        return;
    }
    Fire* fire = Target();
    if (!fire || !level->followedObject) {
        joystick->SetAxes(0, 0);
        return;
    }
    const engine::Vector3 from = level->followedObject->transform().position();
    const engine::Vector3 to = fire->transform().position();
    const float left = FlatDistance(from, to);
    if (left <= arriveDistance) {
        joystick->SetAxes(0, 0);
        return;
    }
    const engine::Vector3 waypoint = NextWaypoint(from, to);
    engine::Vector3 direction(waypoint.x - from.x, 0, waypoint.z - from.z);
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (length <= 0) {
        joystick->SetAxes(0, 0);
        return;
    }
    const float tilt = std::clamp(left / std::max(slowDistance, 1e-4f), minTilt, 1.0f);
    direction *= tilt / length;
    const engine::Vector2 axes = AxesFor(direction);
    joystick->SetAxes(axes.x, axes.y);
}
