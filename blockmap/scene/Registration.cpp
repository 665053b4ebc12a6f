#include "blockmap/scene/Registration.h"

#include "blockmap/core/Registration.h"
#include "blockmap/scene/JuicyAnimator.h"
#include "blockmap/scene/VimbleAnimator.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Registration.h"

namespace VimbleMapEditor::Core {

void RegisterVimbleSceneTypes() {
    engine::RegisterPhysicsTypes();
    RegisterVimbleCoreTypes();
    auto& registry = engine::TypeRegistry::Get();
    registry.RegisterComponent<VimbleAnimator>("VimbleAnimator").Menu("Vimble/Vimble Animator");
    registry.RegisterComponent<JuicyAnimator>("JuicyAnimator");
}

}  // namespace VimbleMapEditor::Core
