#pragma once
// Registers the demo panels with the engine's type registry (and the toolkit's scene-side types).
// Harmless to call more than once.

namespace VimbleMapEditor::Test {

void RegisterVimbleDemoTypes();

}  // namespace VimbleMapEditor::Test
