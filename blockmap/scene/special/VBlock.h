#pragma once
// Base of the special blocks: components on a block template whose load hook runs once on every
// fresh copy, after the copy has been placed, turned, scaled and named. The map renderer passes
// itself; the generator's loader passes none. The hook may change the block record, replace the
// copy's children or move it to another layer, and usually removes its own component when done.

#include <string>

#include "engine/core/Component.h"

namespace VimbleMapEditor::Core {

class VimbleBlock;
class VimbleRenderer;

class VBlock : public engine::Component {
  public:
    virtual void OnBlockLoaded(VimbleRenderer* renderer, VimbleBlock* block) = 0;
    // A short label for the palette entry of a template that carries the component.
    virtual std::string GetPaletteLabel() const { return "V"; }
    // Whether editing tools may turn such a block.
    virtual bool AllowRotate() const { return true; }
};

}  // namespace VimbleMapEditor::Core
