/*
 * Swaps an intact model for its prepared fragments, either on a direct call or on contact with a
 * body on the burst layer.
 */
#include "game/hazards/Destructable.h"

#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace firebrigade {

void Destructable::Reflect(engine::TypeBuilder& b) {
    b.Field("mainPart", &Destructable::mainPart).Field("parts", &Destructable::parts);
}

// Model, collider and parts are tested one by one, so an absent one is skipped and the others
// still switch.
void Destructable::Destroy() {
    if (mainPart) mainPart->SetActive(false);
    if (auto* collider = Find<engine::Collider>()) collider->SetEnabled(false);
    for (const auto& part : parts)
        if (part) part->object().SetActive(true);
}

void Destructable::OnContactBegin(const engine::Collision& collision) {
    if (collision.object && collision.object->layer() == kBurstLayer) Destroy();
}

}  // namespace firebrigade
