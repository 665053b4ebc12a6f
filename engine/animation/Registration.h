#pragma once
// Makes the animation module's component and data-asset types known to content files.

namespace engine {

// Registers "Animator" and the "AnimatorController" data asset; calling it again is harmless.
void RegisterAnimationTypes();

}  // namespace engine
