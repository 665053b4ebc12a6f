#pragma once
// The colour that stands for a block template where a block is one colour (a voxel): the colour of
// the template's largest shape, by volume in the template's own space. A template without shapes of
// its own (a special block whose look is chosen when it loads) takes the colour of its first variant
// that has one.

#include <vector>

#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace VimbleMapEditor::Core {
class VimblePalette;
}

namespace VimbleMapEditor::Export {

class BlockColours {
  public:
    // Used where a template has no colour at all, and for blocks without a template.
    static constexpr engine::Color NO_COLOUR{0.5f, 0.5f, 0.5f, 1.0f};

    // The template's colour, or none when neither it nor its variants draw anything.
    static bool OfTemplate(const engine::SceneObject& root, engine::Color& colour);

    // One colour per palette entry; an empty entry, or one whose template draws nothing, takes the
    // fallback's colour (or NO_COLOUR).
    static std::vector<engine::Color> OfPalette(const Core::VimblePalette& palette);
    // The colour of blocks whose index has no entry: the fallback template's, or NO_COLOUR.
    static engine::Color OfFallback(const Core::VimblePalette& palette);
};

}  // namespace VimbleMapEditor::Export
