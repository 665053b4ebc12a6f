/*
 * Keeps a counter and its label in step: setting the start value and taking one off both test for
 * below 1, then rewrite the label.
 */
#include "game/screens/TaskView.h"

#include <string>

#include "engine/core/Reflection.h"
#include "engine/ui/Label.h"

namespace firebrigade {

void TaskView::Reflect(engine::TypeBuilder& b) {
    b.Field("text", &TaskView::text)
        .Field("tickIcon", &TaskView::tickIcon)
        .Field("crossIcon", &TaskView::crossIcon)
        .Field("endScreen", &TaskView::endScreen)
        .Field("count", &TaskView::count)
        .Field("initialCount", &TaskView::initialCount);
}

void TaskView::Initialize(int value) {
    initialCount = count = value;
    // A task with nothing to do starts out done, since 0 is already below 1.
    if (count < 1) MarkDone();
    ShowCount();
}

void TaskView::Decrease() {
    --count;
    if (count < 1) MarkDone();
    ShowCount();
}

void TaskView::MarkDone() {
    // Nothing here brings the label back, so a later Initialize with 3 changes only its text.
    if (endScreen && crossIcon) crossIcon->SetActive(false);
    if (tickIcon) tickIcon->SetActive(true);
    if (text) text->object().SetActive(false);
}

void TaskView::ShowCount() {
    if (!text) return;
    text->SetText(endScreen ? std::to_string(initialCount) + "/" + std::to_string(count)
                            : std::to_string(count));
}

}  // namespace firebrigade
