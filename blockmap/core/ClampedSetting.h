#pragma once
// A stored setting outside its range, and the value the generator uses in its place. Settings are
// clamped, never rejected; this is how a tool tells its user that a value did not apply as written.

#include <string>

namespace VimbleMapEditor::Core {

struct ClampedSetting {
    std::string field;   // the stored field's path: "m_SizeX", "m_Items[1].m_Probability"
    std::string stored;  // the value as stored
    std::string used;    // the value every stage uses
    std::string range;   // "8..128", or "at least 0.001"

    bool operator==(const ClampedSetting&) const = default;
};

}  // namespace VimbleMapEditor::Core
