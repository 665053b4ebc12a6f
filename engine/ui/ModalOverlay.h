#pragma once
// Something drawn over every canvas that takes all presses while it is up, such as a full-screen ad
// or a diagnostics screen. It reads the pointer events itself; while one is up, no widget and no
// on-screen stick sees a press begin. At most one is up at a time; the last one shown wins.

namespace engine::ui {

class ModalOverlay {
  public:
    virtual ~ModalOverlay();

    // The overlay that is up, or null.
    static ModalOverlay* Active();

  protected:
    void ShowOverlay();
    void HideOverlay();
};

}  // namespace engine::ui
