#pragma once
// An example special block: says in the log which renderer loaded it and where. It stays on its
// block (it keeps no choice and swaps nothing), keeps the base's palette label and allows turning.

#include "blockmap/scene/special/VBlock.h"

namespace VimbleMapEditor::Test {

class VBlockExample : public Core::VBlock {
  public:
    // "[VBlockExample] Loaded by {renderer's object} At Position: (x, y, z)"; nothing without a
    // renderer (the generator's loader) or without a block.
    void OnBlockLoaded(Core::VimbleRenderer* renderer, Core::VimbleBlock* block) override;
};

}  // namespace VimbleMapEditor::Test
