/*
 * Limits a rule's numbers on reading as well as on writing, because Reflect registers the fields
 * themselves and a value set that way bypasses the setters. A stored probability of 150 reads as
 * 100.
 */
#include "blockmap/core/ItemData.h"

#include <algorithm>

namespace VimbleMapEditor::Core {

int32_t ItemData::Probability() const {
    return std::clamp(m_Probability, 0, MAX_PROBABILITY);
}
void ItemData::SetProbability(int32_t value) {
    m_Probability = std::clamp(value, 0, MAX_PROBABILITY);
}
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

}  // namespace VimbleMapEditor::Core
