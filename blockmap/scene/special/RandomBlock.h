#pragma once
// A special block that shows one of several variants, chosen at random the first time and kept in the
// block record's Data (and, with RandomRotation, a random quarter turn in its rotation), so that every
// later load shows the same. The draws come from the engine's shared random generator, variant first,
// then the turn; a loader that seeds it first gets repeatable choices. Works with or without a
// renderer; the component removes itself after the hook, unless it has no variants or no record.

#include <string>
#include <vector>

#include "blockmap/core/TemplateRef.h"
#include "blockmap/scene/special/VBlock.h"

namespace VimbleMapEditor::Core {

class RandomBlock : public VBlock {
  public:
    bool RandomRotation = true;

    std::vector<TemplateRef>& Templates() { return m_Templates; }
    const std::vector<TemplateRef>& Templates() const { return m_Templates; }

    void OnBlockLoaded(VimbleRenderer* renderer, VimbleBlock* block) override;
    // The number of variants.
    std::string GetPaletteLabel() const override { return std::to_string(m_Templates.size()); }
    bool AllowRotate() const override { return true; }

    void DestroyAllChirldrenImmediate(engine::Transform* target) const;
    // Data as a decimal 32-bit integer (sign and surrounding white space allowed), if it is one.
    static bool ParseChoice(const std::string& data, int32_t& value);

    static void Reflect(engine::TypeBuilder& b);

  private:
    std::vector<TemplateRef> m_Templates;
};

}  // namespace VimbleMapEditor::Core
