/*
 * Enters the demo components in the engine's type registry under their class names, once the
 * toolkit's scene types have been registered.
 */
#include "blockmap/demo/Registration.h"

#include "blockmap/demo/VAnimatorExample.h"
#include "blockmap/demo/VBlockExample.h"
#include "blockmap/demo/VimbleTestGUI_Animator.h"
#include "blockmap/demo/VimbleTestGUI_Generator.h"
#include "blockmap/scene/Registration.h"
#include "engine/core/TypeRegistry.h"

namespace VimbleMapEditor::Test {

void RegisterVimbleDemoTypes() {
    Core::RegisterVimbleSceneTypes();
    auto& registry = engine::TypeRegistry::Get();
    // Of the four demo types, this is the one marked to run in edit mode, so the settings show
    // without playing.
    registry.RegisterComponent<VimbleTestGUI_Generator>("VimbleTestGUI_Generator").ExecuteInEditMode();
    registry.RegisterComponent<VimbleTestGUI_Animator>("VimbleTestGUI_Animator");
    registry.RegisterComponent<VAnimatorExample>("VAnimatorExample");
    registry.RegisterComponent<VBlockExample>("VBlockExample");
}

}  // namespace VimbleMapEditor::Test
