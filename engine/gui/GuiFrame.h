#pragma once
// The state of the immediate-mode GUI across one frame: the matrix, what was drawn, and which
// button a pointer is holding down. One per process, used on the main thread; GuiPass begins and
// ends it around the engine's GUI callbacks.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gui/GuiItem.h"

namespace engine::gui {

class GuiFrame {
  public:
    static GuiFrame& Current();

    // Starts a frame on a screen of `height` pixels (for turning pointer positions over).
    void Begin(int screenHeight);
    void End();
    bool inFrame() const { return inFrame_; }

    const Matrix4x4& matrix() const { return matrix_; }
    void SetMatrix(const Matrix4x4& m) { matrix_ = m; }
    Rect ToScreen(const Rect& r) const;
    float ScaleOfMatrix() const;

    // The items of the current frame, or of the last one once it ended.
    const std::vector<GuiItem>& items() const { return items_; }
    void Record(GuiItem item) { items_.push_back(std::move(item)); }

    // Runs the pointer logic of a button at `screenRect`; true when it was clicked this frame.
    // `id` tells buttons apart from one frame to the next.
    bool ButtonBehaviour(uint64_t id, const Rect& screenRect);
    bool IsHeld(uint64_t id) const { return held_.count(id) != 0; }
    // Turns an Input position (bottom-left origin) into GUI screen coordinates (top-left).
    Vector2 ToGuiPoint(Vector2 screenPosition) const;
    // A stable id for a button from its place and text; repeats within a frame get a count added.
    uint64_t NextId(const Rect& screenRect, std::string_view text);

  private:
    Matrix4x4 matrix_{1.0f};
    std::vector<GuiItem> items_;
    std::unordered_map<uint64_t, int> held_;  // button → pointer holding it
    std::unordered_set<uint64_t> seen_;
    int screenHeight_ = 0;
    bool inFrame_ = false;
};

}  // namespace engine::gui
