/*
 * Enters the map and palette assets and the generator component in the shared type registry under
 * fixed string names; the two assets also get a create menu entry, the component does not.
 */
#include "blockmap/core/Registration.h"

#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace VimbleMapEditor::Core {

void RegisterVimbleCoreTypes() {
    auto& registry = engine::TypeRegistry::Get();
    registry.RegisterAsset<VimbleMap>("VimbleMap").CreateMenu("Vimble Map", 203, "New Map");
    registry.RegisterAsset<VimblePalette>("VimblePalette").CreateMenu("Vimble Palette", 204, "New Palette");
    registry.RegisterComponent<VimbleGenerator>("VimbleGenerator");
}

}  // namespace VimbleMapEditor::Core
