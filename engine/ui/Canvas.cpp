/*
 * Works out the scale and root rectangle of a widget tree and connects its canvas to the scene's
 * UiSystem. A canvas adds itself when enabled and removes itself when disabled; in between, its
 * frame and GUI callbacks drive that shared system, with Process called before DrawOnce.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void Canvas::Reflect(TypeBuilder& b) {
    b.Field("referenceResolution", &Canvas::referenceResolution)
        .Within(1, kMaxReferenceSide)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .With<RangeAttribute>(0.0f, 1.0f)
        .Field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::ScaleFactor() const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const float refW = std::max(referenceResolution.x, 1.0f), refH = std::max(referenceResolution.y, 1.0f);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // On a 960 × 540 screen with the defaults the logarithms are about -0.17 and -1.83; their even
    // blend is -1, so the scale is 0.5. The lower bound of 1 on the reference sides keeps the
    // divisions valid.
    const float logScale = std::log2(w / refW) * (1 - match) + std::log2(h / refH) * match;
    return std::exp2(logScale);
}

Placement Canvas::RootPlacement() const {
    const float s = ScaleFactor();
    return {{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}, {s, s}};
}

void Canvas::OnEnabled() {
    UiSystem::For(scene()).Add(*this);
}

void Canvas::OnDisabled() {
    if (UiSystem* ui = UiSystem::Find(scene())) ui->Remove(*this);
}

void Canvas::OnFrame() {
    if (UiSystem* ui = UiSystem::Find(scene())) ui->Process();
}

void Canvas::OnGui() {
    if (UiSystem* ui = UiSystem::Find(scene())) {
        ui->Process();
        ui->DrawOnce();
    }
}

}  // namespace engine::ui
