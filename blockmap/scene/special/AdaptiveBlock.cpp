/*
 * Measures a loaded block's six neighbouring cells into a bit code and replaces the object's
 * children with a copy of the first variant that accepts it. OnBlockLoaded drives this:
 * GetTemplateIndexFromSurrounded asks the renderer about each cell and matches the result through
 * CodeFit, and the returned index both selects the variant and names the copy. The choice reflects
 * the map at the moment of the hook, because the component then destroys itself.
 */
#include "blockmap/scene/special/AdaptiveBlock.h"

#include <charconv>
#include <string_view>

#include "blockmap/core/VimbleBlock.h"
#include "blockmap/scene/placement/DestroyChildren.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace VimbleMapEditor::Core {

// Entry i supplies bit i of the measured code, so reordering the entries would change what stored
// variant codes mean.
const std::array<Vector3Int, 6> AdaptiveBlock::ADP_POS_XYZ = {Vector3Int(0, -1, 0), Vector3Int(0, 1, 0),
                                                              Vector3Int(0, 0, -1), Vector3Int(0, 0, 1),
                                                              Vector3Int(-1, 0, 0), Vector3Int(1, 0, 0)};

void AdaptiveBlock::Reflect(engine::TypeBuilder& b) {
    b.Field("m_Templates", &AdaptiveBlock::m_Templates)
        .Field("m_AdaptDifferentBlock", &AdaptiveBlock::m_AdaptDifferentBlock)
        .Field("m_AdaptDifferentLayer", &AdaptiveBlock::m_AdaptDifferentLayer)
        .Field("m_AdaptGround", &AdaptiveBlock::m_AdaptGround);
}

bool AdaptiveBlock::GetBit(int16_t value, int index) {
    if (index < 0 || index > 15) return false;
    return ((static_cast<uint16_t>(value) >> index) & 1u) != 0;
}

int16_t AdaptiveBlock::SetBitValue(int16_t value, int index, bool bitValue) {
    if (index < 0 || index > 15) return value;
    const auto bits = static_cast<uint16_t>(value);
    const auto mask = static_cast<uint16_t>(1u << index);
    // For example, setting bit 1 of 5 gives 7, and clearing bit 0 of 7 gives 6.
    return static_cast<int16_t>(bitValue ? bits | mask : bits & ~mask);
}

bool AdaptiveBlock::CodeFit(int16_t center, int16_t surround) {
    // Bit i + 6 says whether position i matters. With center 65 (bits 0 and 6), surround 1 fits
    // and surround 2 does not, as its bit 0 is clear.
    for (int i = 0; i < 6; ++i)
        if (GetBit(center, i + 6) && GetBit(surround, i) != GetBit(center, i)) return false;
    return true;
}

void AdaptiveBlock::DestroyAllChirldrenImmediate(engine::Transform* target) {
    DestroyChildrenImmediate(target);
}

int32_t AdaptiveBlock::GetTemplateIndexFromSurrounded(VimbleRenderer* renderer, VimbleBlock* block,
                                                      int layerIndex) const {
    if (!renderer || !block) return 0;
    const int layer = m_AdaptDifferentLayer ? -1 : layerIndex;
    int16_t code = 0;
    for (int i = 0; i < 6; ++i) {
        const Vector3Int n = block->Position() + ADP_POS_XYZ[static_cast<size_t>(i)];
        bool solid;
        // A block at height 0 has its lower neighbour at -1, which is settled here without a
        // lookup.
        if (n.y < 0) {
            solid = m_AdaptGround;
        } else {
            // Blocks in hidden layers count too. If several searched layers hold a block at n,
            // only the first one found has its palette index compared.
            const BlockLocation found = renderer->GetBlockIndex(n, layer, false);
            solid = found.found() && (m_AdaptDifferentBlock || found.block->Index() == block->Index());
        }
        code = SetBitValue(code, i, solid);
    }
    // Order decides between several fits, so a variant with code 0 hides those after it.
    for (size_t j = 0; j < m_Templates.size(); ++j)
        if (CodeFit(m_Templates[j].Adaptive, code)) return static_cast<int32_t>(j);
    return 0;
}

void AdaptiveBlock::OnBlockLoaded(VimbleRenderer* renderer, VimbleBlock* block) {
    engine::Scene& scene = this->scene();
    if (block && renderer && renderer->Mode() == VimbleRendererMode::Release) {
        engine::Transform& self = transform();
        const int layerIndex = self.parent() ? self.parent()->siblingIndex() : 0;
        block->SetRotZ(0);
        self.SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
        const int32_t k = GetTemplateIndexFromSurrounded(renderer, block, layerIndex);
        char number[16];
        const auto [end, ec] = std::to_chars(number, number + sizeof number, k);
        const std::string_view name(number, static_cast<size_t>(end - number));
        // The first child's name is the number of the variant on show, so an equal name keeps the
        // children. An object without children receives no variant.
        if (self.childCount() > 0 && self.GetChild(0)->object().name() != name) {
            DestroyAllChirldrenImmediate(&self);
            // The index is 0 even when the variant list is empty, hence the bounds check.
            if (k >= 0 && static_cast<size_t>(k) < m_Templates.size())
                if (engine::SceneObject* variant = m_Templates[static_cast<size_t>(k)].Template.Get()) {
                    engine::SceneObject* copy = scene.Instantiate(*variant, &self);
                    copy->SetName(std::string(name));
                    copy->transform().SetLocalPosition({0, 0, 0});
                    copy->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
                    copy->transform().SetLocalScale({1, 1, 1});
                }
        }
    }
    scene.DestroyImmediate(this);  // the last use of this component
}

}  // namespace VimbleMapEditor::Core
