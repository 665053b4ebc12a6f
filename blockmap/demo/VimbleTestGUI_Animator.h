#pragma once
// Two buttons that take the map down ("◀") and build it up ("▶") with the animator on the same object;
// without an animator they do nothing. Asks for 999 frames per second so that a build-up runs as fast
// as the machine draws.

#include "engine/core/Component.h"

namespace VimbleMapEditor::Test {

class VimbleTestGUI_Animator : public engine::Component {
  public:
    static constexpr int TARGET_FRAME_RATE = 999;

    void OnStart();
    void OnGui();
};

}  // namespace VimbleMapEditor::Test
