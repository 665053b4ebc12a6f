#include "blockmap/scene/animators/JuicyAnimator.h"

#include <algorithm>
#include <optional>

#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

namespace VimbleMapEditor::Core {

namespace {

// The effective cell size of a map renderer on `object` that scales its blocks by the cell; none
// when the object has no renderer or its renderer keeps the templates' own scale.
std::optional<float> RendererCellScale(const engine::SceneObject& object) {
    const VimbleRenderer* renderer = object.Find<VimbleRenderer>();
    if (!renderer) return std::nullopt;
    const VimbleTemplateScaleMode mode = renderer->TemplateScale();
    if (mode != VimbleTemplateScaleMode::CellSize && mode != VimbleTemplateScaleMode::LocalScaleAndCellSize)
        return std::nullopt;
    return renderer->CellSize();
}

}  // namespace

const engine::Vector3 JuicyAnimator::CENTER_POS{0.5f, 0.0f, 0.5f};

void JuicyAnimator::Reflect(engine::TypeBuilder& b) {
    VimbleAnimator::Reflect(b);
    b.Field("m_BlockEase", &JuicyAnimator::m_BlockEase)
        .With<engine::RangeAttribute>(0.0f, 1.0f)
        .Field("m_BlockEaseCurve", &JuicyAnimator::m_BlockEaseCurve)
        .Field("m_AlwaysActiveBlocks", &JuicyAnimator::m_AlwaysActiveBlocks);
}

engine::Vector3 JuicyAnimator::GetCellScale() const {
    if (const std::optional<float> cell = RendererCellScale(object())) return engine::Vector3(*cell);
    return engine::Vector3(1);
}

void JuicyAnimator::BeforePlay() {
    BlockLocalScale = GetCellScale();
}

float JuicyAnimator::GetSpreadAmount(const engine::Vector3& normalisedPosition) {
    return (1 - m_BlockEase) * glm::distance(CENTER_POS, normalisedPosition) / SPREAD_DIVISOR;
}

int32_t JuicyAnimator::SetSpreadAmount(engine::Transform& block, float amount) {
    engine::SceneObject& object = block.object();
    if (amount <= 0) {
        if (m_AlwaysActiveBlocks)
            block.SetLocalScale(engine::Vector3(0));
        else
            object.SetActive(false);
        return -1;
    }
    if (!m_AlwaysActiveBlocks) object.SetActive(true);
    // An ease of 0 makes every positive amount infinite: full size at once.
    float t = amount / m_BlockEase;
    if (t > 1 || Approximately(t, 1)) t = 1;
    block.SetLocalScale(BlockLocalScale * std::max(m_BlockEaseCurve.Evaluate(t), 0.0f));
    return Approximately(t, 1) ? 1 : 0;
}

}  // namespace VimbleMapEditor::Core
