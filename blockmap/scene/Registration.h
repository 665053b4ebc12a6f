#pragma once
// Registers the toolkit's scene-side components with the engine's type registry, so that content
// files can name them. Harmless to call more than once; also registers the core's types.

namespace VimbleMapEditor::Core {

void RegisterVimbleSceneTypes();

}  // namespace VimbleMapEditor::Core
