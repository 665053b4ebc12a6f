// The widget layer's cost per frame: a level's screens (the in-game screen with its timer, task panel,
// money and level badge, or the menu) laid out and drawn into Dear ImGui's draw lists with the real
// font, without a window, against the same frame with the canvas switched off. The level holds one
// fire and nothing that moves, so the difference is the screens.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/analytics/AnalyticsClient.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/gui/DrawSurface.h"
#include "engine/gui/ImGuiLayer.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "game/Registration.h"
#include "game/screens/Timer.h"
#include "game/screens/UI.h"

using namespace firebrigade;

namespace fs = std::filesystem;

namespace {

const char* kScene = R"({"name": "Screens bench", "objects": [
  {"name": "Fire", "id": "fire", "components": [{"type": "Fire"}]},
  {"name": "Sound", "id": "sound", "components": [{"type": "Sound", "fields": {"SoundSlider": {"ref": "volume"}}}]},
  {"name": "Level", "id": "level", "components": [{"type": "Level", "fields": {
      "levelCount": 1, "fires": [{"ref": "fire"}], "soundManager": {"ref": "sound"}}}]},
  {"name": "Screens", "template": "templates/screens.json",
   "expose": {"stick": "In Game/Joystick", "volume": "Menu/Volume/Volume Slider"},
   "components": [{"type": "UI", "fields": {"lvl": {"ref": "level"}, "sound": {"ref": "sound"}}},
                  {"type": "InterstitialBreak", "fields": {"level": {"ref": "level"}}}]}]})";

// Dear ImGui without a window: its fonts built (DejaVu Sans at the GUI's two sizes), frames begun and
// ended so that the draw lists are filled as a window's would be; nothing is sent to a GPU.
class HeadlessImGui {
  public:
    HeadlessImGui() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(960, 540);
        const std::string font = engine::gui::ImGuiLayer::DefaultFontFile();
        if (!font.empty()) {
            small_ = io.Fonts->AddFontFromFileTTF(font.c_str(), engine::gui::ImGuiLayer::kSmallFontSize);
            large_ = io.Fonts->AddFontFromFileTTF(font.c_str(), engine::gui::ImGuiLayer::kLargeFontSize);
        }
        if (!small_ || !large_) small_ = large_ = io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context_); }
    void Begin() {
        ImGui::GetIO().DeltaTime = 0.02f;
        ImGui::NewFrame();
        engine::gui::DrawSurface::Current().Attach(ImGui::GetBackgroundDrawList(), small_, large_,
                                                   engine::gui::ImGuiLayer::kSmallFontSize);
    }
    int End() {
        engine::gui::DrawSurface::Current().Detach();
        ImGui::Render();
        return ImGui::GetDrawData()->TotalVtxCount;
    }

  private:
    ImGuiContext* context_ = nullptr;
    ImFont* small_ = nullptr;
    ImFont* large_ = nullptr;
};

// range(0): 1 in game, 0 the menu; range(1): 1 with the screens, 0 with the canvas switched off.
void BM_ScreensFrame(benchmark::State& state) {
    RegisterGameTypes();
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    const fs::path data = fs::temp_directory_path() / ("fb-bench-screens-" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetDataFolder(data);
    engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>());
    engine::Screen::SetSize(960, 540);
    {
        HeadlessImGui imgui;
        engine::content::HeadlessRunner runner;
        runner.frameTime = 0.02f;
        runner.LoadSceneText(kScene, "screens bench");
        runner.Step();
        UI* ui = runner.scene().FindComponent<UI>();
        if (state.range(0) == 1) {
            ui->SwitchToIngame(true);
            runner.Step(130);  // past the intro
            // Held where it is, so that however many frames the benchmark runs the level is not lost.
            runner.scene().FindComponent<Timer>()->StopTimer();
        }
        ui->object().Find<engine::ui::Canvas>()->SetEnabled(state.range(1) == 1);
        int vertices = 0;

        for (auto _ : state) {
            engine::Input::BeginFrame();
            imgui.Begin();
            runner.Step();
            vertices = imgui.End();
        }
        state.counters["vertices"] = vertices;
        runner.scene().Unload();
    }
    engine::AudioSystem::Close();
    engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(1));
    engine::Log::SetSink(nullptr);
    fs::remove_all(data);
}
BENCHMARK(BM_ScreensFrame)
    ->ArgNames({"in_game", "screens"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
