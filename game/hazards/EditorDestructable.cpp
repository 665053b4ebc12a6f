/*
 * Fills the Destructable on the same object from its children, taken by position, and adds the
 * physics components they lack. AddColliderGeneral reads the main part that AddEverything stores,
 * so it returns without effect while that field is still empty.
 */
#include "game/hazards/EditorDestructable.h"

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/hazards/Destructable.h"

namespace firebrigade {

void EditorDestructable::Reflect(engine::TypeBuilder& b) {
    b.Field("destructable", &EditorDestructable::destructable);
}

void EditorDestructable::AddEverything() {
    destructable = Find<Destructable>();
    if (!destructable) return;
    engine::Transform& t = transform();
    // Without children the stored main part and parts stay as they were.
    if (t.childCount() == 0) return;
    destructable->mainPart = &t.GetChild(0)->object();
    destructable->parts.clear();
    // Child 0 is the main part, so with three children the parts become children 1 and 2.
    for (int i = 1; i < t.childCount(); ++i) {
        engine::SceneObject& child = t.GetChild(i)->object();
        auto* body = child.Find<engine::Rigidbody>();
        if (!body) body = child.AddComponent<engine::Rigidbody>();
        if (!child.Find<engine::BoxCollider>()) child.AddComponent<engine::BoxCollider>();
        destructable->parts.push_back(body);
        child.SetActive(false);
    }
}

void EditorDestructable::AddColliderGeneral() {
    Destructable* target = Find<Destructable>();
    if (!target || !target->mainPart) return;
    if (!target->mainPart->Find<engine::BoxCollider>()) target->mainPart->AddComponent<engine::BoxCollider>();
}

}  // namespace firebrigade
