/*
 * Draws two buttons side by side and acts on a press by looking up the animator at that moment, so
 * no pointer is kept between frames and a missing animator is simply skipped.
 */
#include "blockmap/demo/VimbleTestGUI_Animator.h"

#include "blockmap/scene/animators/VimbleAnimator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gui/Gui.h"

namespace VimbleMapEditor::Test {

void VimbleTestGUI_Animator::OnStart() {
    engine::Time::SetTargetFrameRate(TARGET_FRAME_RATE);
}

void VimbleTestGUI_Animator::OnGui() {
    if (engine::gui::Button({12, 12, 128, 64}, "\u25C0"))
        if (auto* animator = Find<Core::VimbleAnimator>()) animator->PlayInverse();
    if (engine::gui::Button({146, 12, 128, 64}, "\u25B6"))
        if (auto* animator = Find<Core::VimbleAnimator>()) animator->Play();
}

}  // namespace VimbleMapEditor::Test
