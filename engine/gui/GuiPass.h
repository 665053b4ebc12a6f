#pragma once
// Runs the immediate-mode GUI inside the engine's frame: it begins the GUI frame after the other
// drawing (as a render hook, so add it after the renderer's) and ends it after the OnGui callbacks
// and the other GUI hooks have run (as a GUI hook). With an ImGuiLayer the GUI is drawn; without one
// it is only recorded, which is how tests run it without a window.

#include <memory>

#include "engine/core/Engine.h"
#include "engine/gui/ScopedHook.h"

namespace engine::gui {

class ImGuiLayer;

class GuiPass {
  public:
    explicit GuiPass(Engine& engine, ImGuiLayer* layer = nullptr);
    ~GuiPass();
    GuiPass(const GuiPass&) = delete;
    GuiPass& operator=(const GuiPass&) = delete;

  private:
    void Begin();
    void End();

    ImGuiLayer* layer_;
    std::unique_ptr<ScopedHook> begin_, end_;
};

}  // namespace engine::gui
