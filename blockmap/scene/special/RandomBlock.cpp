/*
 * Settles on a variant number for the block, then makes the block's child agree with it. The
 * number comes from the record's Data when that parses; otherwise it is drawn and written back
 * before anything is built. A copy is named after its number, so the first child's name tells
 * which variant is in place.
 */
#include "blockmap/scene/special/RandomBlock.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "blockmap/core/VimbleBlock.h"
#include "blockmap/scene/placement/BlockPlacement.h"
#include "blockmap/scene/placement/DestroyChildren.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace VimbleMapEditor::Core {

void RandomBlock::Reflect(engine::TypeBuilder& b) {
    b.Field("m_Templates", &RandomBlock::m_Templates).Field("RandomRotation", &RandomBlock::RandomRotation);
}

void RandomBlock::DestroyAllChirldrenImmediate(engine::Transform* target) const {
    DestroyChildrenImmediate(target);
}

// Leaves `value` untouched on failure. The sign is taken off by hand because from_chars rejects a
// plus, and the digit test then refuses a second sign: " -7 " gives -7, while "+-7" and "7x" fail.
bool RandomBlock::ParseChoice(const std::string& data, int32_t& value) {
    constexpr const char* kSpace = " \t\n\v\f\r";
    const size_t first = data.find_first_not_of(kSpace);
    if (first == std::string::npos) return false;
    const size_t last = data.find_last_not_of(kSpace);
    const char* begin = data.data() + first;
    const char* end = data.data() + last + 1;
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || !std::isdigit(static_cast<unsigned char>(*begin))) return false;
    int64_t magnitude = 0;
    const auto [stop, ec] = std::from_chars(begin, end, magnitude);
    if (ec != std::errc() || stop != end) return false;
    const int64_t v = negative ? -magnitude : magnitude;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

void RandomBlock::OnBlockLoaded(VimbleRenderer*, VimbleBlock* block) {
    if (m_Templates.empty() || !block) return;  // nothing to choose from: the component stays
    const auto count = static_cast<int32_t>(m_Templates.size());
    engine::Transform& self = transform();
    int32_t k = 0;
    if (!ParseChoice(block->Data(), k)) {
        k = engine::Random::Between(0, count);
        block->SetData(std::to_string(k));
        // The turn is drawn only together with a new number, so a record that already holds a
        // choice keeps its rotation.
        if (RandomRotation) {
            block->SetRotZ(engine::Random::Between(0, 4));
            self.SetLocalRotation(BlockPlacement::QuarterTurns(block->RotZ()));
        }
    }
    engine::Scene& scene = this->scene();
    if (self.childCount() > 0 && self.GetChild(0)->object().name() != std::to_string(k)) {
        DestroyAllChirldrenImmediate(&self);
        // With 3 variants, Data "7" shows variant 2 and names the copy "2"; the record keeps its
        // 7.
        k = std::clamp(k, 0, count - 1);
        if (engine::SceneObject* variant = m_Templates[static_cast<size_t>(k)].Get()) {
            engine::SceneObject* copy = scene.Instantiate(*variant, &self);
            copy->SetName(std::to_string(k));
            copy->transform().SetLocalPosition({0, 0, 0});
            copy->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
            copy->transform().SetLocalScale({1, 1, 1});
        }
    }
    scene.DestroyImmediate(this);  // the last use of this component
}

}  // namespace VimbleMapEditor::Core
