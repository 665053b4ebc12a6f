#pragma once
// A breakable object: an intact model (`mainPart`) and prepared fragments (`parts`, rigid bodies whose
// objects stay off until the break). Breaking hides the model, switches off the collider on this
// object and lets the fragments fall. A body on physics layer 7 that touches it breaks it at once.
// `EditorDestructable` fills it from the object's children at edit time.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
struct Collision;
}

namespace firebrigade {

class Destructable : public engine::Component {
  public:
    static constexpr int kBurstLayer = 7;

    engine::Ref<engine::SceneObject> mainPart;
    std::vector<engine::Ref<engine::Rigidbody>> parts;

    static void Reflect(engine::TypeBuilder& b);

    // Shows the fragments instead of the intact model; repeating it changes nothing more.
    void Destroy();

    void OnContactBegin(const engine::Collision& collision);
};

}  // namespace firebrigade
