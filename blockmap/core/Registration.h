#pragma once
// Registers the toolkit core's data assets and components with the engine's type registry, so that
// content files can name them. Harmless to call more than once.

namespace VimbleMapEditor::Core {

void RegisterVimbleCoreTypes();

}  // namespace VimbleMapEditor::Core
