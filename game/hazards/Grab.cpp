/*
 * Attaches a touched cat to the hand and sets grabbed, which blocks further pickups until the
 * cat's destroy callback clears it.
 */
#include "game/hazards/Grab.h"

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/hazards/Cat.h"
#include "game/hazards/HazardReports.h"

namespace firebrigade {

void Grab::Reflect(engine::TypeBuilder& b) {
    b.Field("hand", &Grab::hand).Field("grabbed", &Grab::grabbed);
}

void Grab::OnContactBegin(const engine::Collision& collision) {
    if (grabbed || !collision.object) return;
    Cat* cat = collision.object->Find<Cat>();
    if (!cat) return;
    // The carrier may be gone when the callback runs, so it holds a Ref and tests it.
    engine::Ref<Grab> self(this);
    cat->ondestroy.push_back([self] {
        if (self) self->DisGrab();
    });
    if (collision.rigidbody) collision.rigidbody->kinematic = true;
    if (HazardReports* level = scene().FindComponent<HazardReports>(); level && level->HasTutorial())
        level->NextCat();
    engine::Transform& touched = collision.object->transform();
    // Without a hand the cat keeps its parent, but it still changes layer and occupies the
    // carrier.
    if (hand) {
        touched.SetParent(&hand->transform());
        touched.SetLocalPosition(engine::Vector3(0));
    }
    if (collision.collider) collision.collider->object().SetLayer(kCarriedLayer);
    grabbed = true;
}

}  // namespace firebrigade
