#pragma once
// One item rule of the generator: which palette entries to place, where (on or in ground or water),
// with what chance per column and between which heights. Rules run in list order, and a rule's
// position in the list enters its random seed.

#include <cstdint>
#include <string>
#include <vector>

#include "blockmap/core/ClampedSetting.h"
#include "blockmap/core/LocationType.h"

namespace VimbleMapEditor::Core {

class ItemData {
  public:
    static constexpr int32_t MAX_PROBABILITY = 100;
    static constexpr int32_t MAX_HEIGHT = 128;

    std::vector<int32_t>& Templates() { return m_Templates; }
    const std::vector<int32_t>& Templates() const { return m_Templates; }
    LocationType Location() const { return m_Location; }
    void SetLocation(LocationType value) { m_Location = value; }
    // Percent of columns that the rule places in.
    int32_t Probability() const;
    void SetProbability(int32_t value);
    int32_t MinHeight() const;
    void SetMinHeight(int32_t value);
    int32_t MaxHeight() const;
    void SetMaxHeight(int32_t value);
    // Whether the rule may place into cells that an earlier item already took.
    bool AllowOverlap() const { return m_AllowOverlap; }
    void SetAllowOverlap(bool value) { m_AllowOverlap = value; }
    bool RotateTemplate() const { return m_RotateTemplate; }
    void SetRotateTemplate(bool value) { m_RotateTemplate = value; }

    // Appends the stored fields outside their ranges, their paths starting with `path`.
    void ListClamped(const std::string& path, std::vector<ClampedSetting>& out) const;

    template <class B>
    static void Reflect(B& b) {
        b.Field("m_Templates", &ItemData::m_Templates)
            .Field("m_Location", &ItemData::m_Location)
            .Field("m_Probability", &ItemData::m_Probability)
            .Field("m_MinHeight", &ItemData::m_MinHeight)
            .Field("m_MaxHeight", &ItemData::m_MaxHeight)
            .Field("m_AllowOverlap", &ItemData::m_AllowOverlap)
            .Field("m_RotateTemplate", &ItemData::m_RotateTemplate);
    }

  private:
    std::vector<int32_t> m_Templates{0};
    LocationType m_Location = LocationType::OnGround;
    int32_t m_Probability = 25;
    int32_t m_MinHeight = 0;
    int32_t m_MaxHeight = MAX_HEIGHT;
    bool m_AllowOverlap = false;
    bool m_RotateTemplate = false;
};

}  // namespace VimbleMapEditor::Core
