#include "game/crew/FollowedObject.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/crew/Firemen.h"
#include "game/flow/SaveLoad.h"
#include "game/sound/Sound.h"

namespace firebrigade {

void FollowedObject::Reflect(engine::TypeBuilder& b) {
    b.Field("joystick", &FollowedObject::joystick)
        .Field("slots", &FollowedObject::slots)
        .Field("sound", &FollowedObject::sound)
        .Field("speed", &FollowedObject::speed)
        .Field("marker", &FollowedObject::marker);
}

void FollowedObject::OnStart() {
    rb = Find<engine::Rigidbody>();
    if (transform().childCount() > 0) transform().GetChild(0)->SetEuler(engine::Vector3(0));
    LayOutSlots();
}

std::vector<engine::Ref<engine::Transform>>& FollowedObject::Initialize() {
    const int crew = Firemen::CrewSize(SaveLoad::Load().currentFiremen);
    for (int i = 0; i < crew; ++i)
        AddSlot();
    return slots;
}

engine::Transform* FollowedObject::AddSlot() {
    engine::SceneObject* slot = scene().CreateObject("Slot");
    slot->transform().SetParent(&transform(), true);
    slots.push_back(&slot->transform());
    LayOutSlots();
    return &slot->transform();
}

std::vector<engine::Vector3> FollowedObject::RadiusPositions(int slotsCount, float radius) {
    std::vector<engine::Vector3> positions;
    for (int i = 0; i < slotsCount; ++i) {
        const float a = (static_cast<float>(i) * engine::math::kPi * 2.0f) / static_cast<float>(slotsCount);
        positions.emplace_back(radius * std::cos(a), radius * 0.0f, radius * std::sin(a));
    }
    return positions;
}

void FollowedObject::LayOutSlots() {
    const auto positions = RadiusPositions(static_cast<int>(slots.size()), kSlotRadius);
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i]) slots[i]->SetLocalPosition(positions[i]);
}

void FollowedObject::Move() {
    if (!rb) return;
    const engine::Vector2 stick = joystick ? joystick->Steering() : engine::Vector2(0, 0);
    const float h = stick.x, v = stick.y;
    const float dt = engine::Time::stepSeconds();
    const float vy = rb->velocity().y;
    const engine::Vector3 velocity(v * speed * dt, vy, -h * speed * dt);
    rb->SetVelocity(velocity);
    // The model turns about the vertical only, against the travel over the ground. With the stick
    // centred what is left is the fall or a bounce, often a speck of it: aimed along that, the model
    // would point at the ground or snap back to its start heading, so it keeps the one it had.
    const engine::Vector3 travel(velocity.x, 0, velocity.z);
    if (marker && !engine::math::IsZero(travel)) marker->LookAt(marker->position() - travel);
    if (sound) sound->CrownRun(!engine::math::IsZero(velocity));
}

}  // namespace firebrigade
