#include "blockmap/scene/Registration.h"

#include "blockmap/core/Registration.h"
#include "engine/physics/Registration.h"

namespace VimbleMapEditor::Core {

void RegisterVimbleSceneTypes() {
    engine::RegisterPhysicsTypes();
    RegisterVimbleCoreTypes();
}

}  // namespace VimbleMapEditor::Core
