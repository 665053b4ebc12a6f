/*
 * Keeps an item rule's chance and heights in range on reading as well as on setting, since Reflect
 * exposes the raw fields and a value stored through it bypasses the setters. ListClamped compares
 * each raw field with its getter's result to report the difference.
 */
#include "blockmap/core/ItemData.h"

#include <fmt/format.h>

#include <algorithm>

namespace VimbleMapEditor::Core {

int32_t ItemData::Probability() const {
    return std::clamp(m_Probability, 0, MAX_PROBABILITY);
}
void ItemData::SetProbability(int32_t value) {
    m_Probability = std::clamp(value, 0, MAX_PROBABILITY);
}
// Clamped on its own, without regard to MaxHeight.
int32_t ItemData::MinHeight() const {
    return std::clamp(m_MinHeight, 0, MAX_HEIGHT);
}
void ItemData::SetMinHeight(int32_t value) {
    m_MinHeight = std::clamp(value, 0, MAX_HEIGHT);
}
int32_t ItemData::MaxHeight() const {
    return std::clamp(m_MaxHeight, 0, MAX_HEIGHT);
}
void ItemData::SetMaxHeight(int32_t value) {
    m_MaxHeight = std::clamp(value, 0, MAX_HEIGHT);
}

// Leaves the fields unchanged and keeps what `out` already holds. With path "m_Items[1]" and a
// stored chance of 140, it appends "m_Items[1].m_Probability", "140", "100", "0..100".
void ItemData::ListClamped(const std::string& path, std::vector<ClampedSetting>& out) const {
    auto check = [&](const char* field, int32_t stored, int32_t used, int32_t lo, int32_t hi) {
        if (stored != used)
            out.push_back(
                {path + field, std::to_string(stored), std::to_string(used), fmt::format("{}..{}", lo, hi)});
    };
    // The bounds passed here only form the range text, so they must match those in the getters.
    check(".m_Probability", m_Probability, Probability(), 0, MAX_PROBABILITY);
    check(".m_MinHeight", m_MinHeight, MinHeight(), 0, MAX_HEIGHT);
    check(".m_MaxHeight", m_MaxHeight, MaxHeight(), 0, MAX_HEIGHT);
}

}  // namespace VimbleMapEditor::Core
