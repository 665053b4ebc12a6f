/*
 * Opens the GUI frame from a render hook and closes it from a GUI hook. Without a ready layer the
 * surface stays detached, and the frame only records.
 */
#include "engine/gui/GuiPass.h"

#include <imgui.h>

#include "engine/gui/DrawSurface.h"
#include "engine/gui/GuiFrame.h"
#include "engine/gui/ImGuiLayer.h"
#include "engine/input/Screen.h"

namespace engine::gui {

GuiPass::GuiPass(Engine& engine, ImGuiLayer* layer) : layer_(layer) {
    begin_ = std::make_unique<ScopedHook>(engine.renderHooks, [this](Scene&) { Begin(); });
    end_ = std::make_unique<ScopedHook>(engine.guiHooks, [this](Scene&) { End(); });
}

// Covers destruction between the two hooks, when a frame is still open and the surface still
// points at a draw list.
GuiPass::~GuiPass() {
    DrawSurface::Current().Detach();
    if (GuiFrame::Current().inFrame()) GuiFrame::Current().End();
}

void GuiPass::Begin() {
    if (layer_ && layer_->ready()) {
        layer_->NewFrame();
        DrawSurface::Current().Attach(ImGui::GetBackgroundDrawList(), layer_->smallFont(),
                                      layer_->largeFont(), ImGuiLayer::kSmallFontSize);
    }
    GuiFrame::Current().Begin(Screen::height());
}

void GuiPass::End() {
    GuiFrame::Current().End();
    // Detached before Render, so that nothing more is added to a finished list.
    DrawSurface::Current().Detach();
    if (layer_ && layer_->ready()) layer_->Render();
}

}  // namespace engine::gui
