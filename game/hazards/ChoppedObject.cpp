/*
 * Starts and stops a fireman's chopping as he touches or leaves the object, and carries out its
 * destruction. Contacts and triggers both go through FiremanTools, which filters out everything
 * else. A contact starts chopping only on a `shatter` object and with a random count, while a
 * trigger passes the `count` field.
 */
#include "game/hazards/ChoppedObject.h"

#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/crew/CharacterAnimator.h"
#include "game/crew/CharacterController.h"
#include "game/hazards/Destructable.h"

namespace firebrigade {

void ChoppedObject::Reflect(engine::TypeBuilder& b) {
    b.Field("lvl", &ChoppedObject::lvl)
        .Field("initialCount", &ChoppedObject::initialCount)
        .Field("shatter", &ChoppedObject::shatter)
        .Field("tutorial", &ChoppedObject::tutorial)
        .Field("lockedShatter", &ChoppedObject::lockedShatter)
        .Field("destructable", &ChoppedObject::destructable)
        .Field("count", &ChoppedObject::count);
}

// Null covers a missing object, one without a CharacterController and one without a
// CharacterAnimator, so callers need a single test.
CharacterAnimator* ChoppedObject::FiremanTools(const engine::SceneObject* object) {
    if (!object || !object->Find<CharacterController>()) return nullptr;
    return object->Find<CharacterAnimator>();
}

void ChoppedObject::OnContactBegin(const engine::Collision& collision) {
    // Comes before the `shatter` test, so a locked object is released even when it cannot be
    // chopped by contact.
    if (lockedShatter && collision.object && collision.object->layer() == kUnlockLayer) TurnOffPhysics();
    if (!shatter) return;
    if (CharacterAnimator* tools = FiremanTools(collision.object))
        tools->Chop(engine::Random::Between(1, 3), this);
}

void ChoppedObject::OnContactEnd(const engine::Collision& collision) {
    if (CharacterAnimator* tools = FiremanTools(collision.object)) tools->StopChop();
}

void ChoppedObject::OnTriggerBegin(engine::Collider& other) {
    if (CharacterAnimator* tools = FiremanTools(&other.object())) tools->Chop(count, this);
}

void ChoppedObject::OnTriggerEnd(engine::Collider& other) {
    if (CharacterAnimator* tools = FiremanTools(&other.object())) tools->StopChop();
}

void ChoppedObject::DestroyChoppedObject() {
    // The whole scene object goes in this case, and the level is not told.
    if (shatter) {
        scene().Destroy(&object());
        return;
    }
    destructable = Find<Destructable>();
    if (destructable) destructable->Destroy();
    // Only a tutorial object with a level reports a door here; others leave the door count alone.
    if (!tutorial || !lvl) return;
    lvl->ForgetTutorialDoor(transform());
    lvl->DecreaseDoors();
}

void ChoppedObject::TurnOffPhysics() {
    // Removes components only: the scene object stays, without this component and without the body
    // and box it may have had.
    if (auto* body = Find<engine::Rigidbody>()) scene().Destroy(body);
    if (auto* box = Find<engine::BoxCollider>()) scene().Destroy(box);
    scene().Destroy(this);
}

}  // namespace firebrigade
