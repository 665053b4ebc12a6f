/*
 * Registers the block map's scene components with the engine's shared type registry, after running
 * the physics, render and core registrations. Each component goes in under a string name, some
 * with a menu path as well.
 */
#include "blockmap/scene/Registration.h"

#include "blockmap/core/Registration.h"
#include "blockmap/scene/animators/JuicyAnimator.h"
#include "blockmap/scene/animators/VimbleAnimator.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "blockmap/scene/special/AdaptiveBlock.h"
#include "blockmap/scene/special/CombineElement.h"
#include "blockmap/scene/special/LayerFixingBlock.h"
#include "blockmap/scene/special/RandomBlock.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Registration.h"
#include "engine/render/Registration.h"

namespace VimbleMapEditor::Core {

void RegisterVimbleSceneTypes() {
    engine::RegisterPhysicsTypes();
    engine::render::RegisterRenderTypes();
    RegisterVimbleCoreTypes();
    auto& registry = engine::TypeRegistry::Get();
    // The calls chained here act on what RegisterComponent returns, so DisallowMultiple covers
    // this type and none of those below. The name is a literal of its own: renaming the class
    // leaves it unchanged.
    registry.RegisterComponent<VimbleRenderer>("VimbleRenderer")
        .Menu("Vimble/Vimble Renderer")
        .DisallowMultiple();
    registry.RegisterComponent<AdaptiveBlock>("AdaptiveBlock").Menu("Vimble/Adaptive Block");
    registry.RegisterComponent<RandomBlock>("RandomBlock").Menu("Vimble/Random Block");
    // Registered by name without a menu path, as are CombineElement and JuicyAnimator.
    registry.RegisterComponent<LayerFixingBlock>("LayerFixingBlock");
    registry.RegisterComponent<CombineElement>("CombineElement");
    registry.RegisterComponent<VimbleAnimator>("VimbleAnimator").Menu("Vimble/Vimble Animator");
    registry.RegisterComponent<JuicyAnimator>("JuicyAnimator");
}

}  // namespace VimbleMapEditor::Core
