#pragma once
// A special block that belongs in a layer of its own kind: while a map is edited (Develop mode), a
// copy placed in any other layer moves its record and object to the first layer whose name matches
// the pattern, and says so in the log. The map changes in place; nothing saves it. The component
// removes itself after the hook.

#include <string>

#include "blockmap/scene/special/CompareMode.h"
#include "blockmap/scene/special/VBlock.h"

namespace VimbleMapEditor::Core {

class VimbleMap;

class LayerFixingBlock : public VBlock {
  public:
    const std::string& TargetLayer() const { return m_TargetLayer; }
    void SetTargetLayer(std::string pattern) { m_TargetLayer = std::move(pattern); }
    CompareMode Compare() const { return m_Compare; }
    void SetCompare(CompareMode mode) { m_Compare = mode; }
    bool LogMessage() const { return m_LogMessage; }
    void SetLogMessage(bool value) { m_LogMessage = value; }

    void OnBlockLoaded(VimbleRenderer* renderer, VimbleBlock* block) override;
    std::string GetPaletteLabel() const override { return "L"; }
    bool AllowRotate() const override { return true; }
    // Saving a map changed by the move is left to the editing tools.
    void SaveMap(VimbleMap* map);

    // Whether a layer named `layerName` matches the pattern (a mode outside the four matches nothing).
    bool Matches(const std::string& layerName) const;

    static void Reflect(engine::TypeBuilder& b);

  private:
    std::string m_TargetLayer = "Layer Name";
    CompareMode m_Compare = CompareMode::EqualToTarget;
    bool m_LogMessage = true;
};

}  // namespace VimbleMapEditor::Core
