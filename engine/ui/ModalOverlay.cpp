/*
 * Keeps one process-wide pointer to the overlay that is up, without owning it.
 */
#include "engine/ui/ModalOverlay.h"

namespace engine::ui {
namespace {
ModalOverlay*& Current() {
    static ModalOverlay* current = nullptr;
    return current;
}
}  // namespace

ModalOverlay::~ModalOverlay() {
    HideOverlay();
}

ModalOverlay* ModalOverlay::Active() {
    return Current();
}

void ModalOverlay::ShowOverlay() {
    Current() = this;
}

void ModalOverlay::HideOverlay() {
    // An overlay already replaced by a later one must not take that one down.
    if (Current() == this) Current() = nullptr;
}

}  // namespace engine::ui
