/*
 * Owns a Dear ImGui context, its SDL2 and OpenGL backends and its two fonts, from Init to
 * Shutdown. Within a frame, ProcessEvent hands window events in, NewFrame opens the ImGui frame,
 * and Render closes and draws it. These calls do nothing without a context, and they select the
 * layer's own context first because ImGui works on a global current one. Init and Shutdown also
 * tell GuiTexture that earlier uploads no longer count.
 */
#include "engine/gui/ImGuiLayer.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/gui/GuiTexture.h"

namespace engine::gui {
namespace {

// Latin text plus the arrows and geometric shapes that panels use as symbols (◀ ▶ ■ □).
const ImWchar* GlyphRanges() {
    // Static because ImGui keeps the pointer and reads the ranges when the atlas is built. They
    // are inclusive pairs, ended by the 0.
    static const ImWchar ranges[] = {
        0x0020, 0x00FF,  // Basic Latin, Latin-1
        0x0100, 0x017F,  // Latin Extended-A
        0x2010, 0x205E,  // punctuation
        0x2190, 0x21FF,  // arrows
        0x2500, 0x25FF,  // box drawing, blocks, geometric shapes
        0x2600, 0x26FF,  // miscellaneous symbols
        0,
    };
    return ranges;
}

}  // namespace

ImGuiLayer::~ImGuiLayer() {
    Shutdown();
}

std::string ImGuiLayer::DefaultFontFile() {
    // An unset or empty variable, or one naming a file that does not exist, falls through to the
    // system paths.
    if (const char* env = std::getenv("FB_FONT_FILE"); env && *env && std::filesystem::exists(env))
        return env;
    for (const char* candidate :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf",
          "/usr/local/share/fonts/DejaVuSans.ttf"})
        if (std::filesystem::exists(candidate)) return candidate;
    return {};
}

bool ImGuiLayer::Init(SDL_Window* window, void* glContext, bool gles, std::string* error) {
    // Calling Init on a running layer restarts it; on a new one this does nothing.
    Shutdown();
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the working folder
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();

    fontFile_ = DefaultFontFile();
    if (!fontFile_.empty()) {
        ImFontConfig config;
        config.OversampleH = 2;
        small_ = io.Fonts->AddFontFromFileTTF(fontFile_.c_str(), kSmallFontSize, &config, GlyphRanges());
        large_ = io.Fonts->AddFontFromFileTTF(fontFile_.c_str(), kLargeFontSize, &config, GlyphRanges());
    }
    // One missing size is enough to replace both. Clear also removes the font that did load, so
    // both pointers then name the built-in one, and the empty `fontFile_` tells callers so.
    if (!small_ || !large_) {
        Log::Warning(
            "GUI: no TrueType font found (install fonts-dejavu-core or set FB_FONT_FILE); "
            "using the built-in bitmap font");
        io.Fonts->Clear();
        small_ = large_ = io.Fonts->AddFontDefault();
        fontFile_.clear();
    }
    // Built now rather than in the first frame, so that text can be measured before it.
    io.Fonts->Build();

    // The shader version line has to suit the kind of context, ES or desktop.
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) ||
        !ImGui_ImplOpenGL3_Init(gles ? "#version 300 es" : "#version 330 core")) {
        if (error) *error = "the GUI backends did not start";
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context_);
        context_ = nullptr;
        return false;
    }
    backendsUp_ = true;
    GuiTexture::ContextChanged();
    return true;
}

void ImGuiLayer::Shutdown() {
    if (!context_) return;
    ImGui::SetCurrentContext(context_);
    // The backends keep their data with the ImGui context, so they stop before it is destroyed, in
    // the reverse of the order in which they started.
    if (backendsUp_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    backendsUp_ = false;
    GuiTexture::ContextChanged();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    // The fonts belonged to the context's atlas and went with it.
    small_ = large_ = nullptr;
}

void ImGuiLayer::ProcessEvent(const SDL_Event& event) {
    if (!context_) return;
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_ProcessEvent(&event);
}

void ImGuiLayer::NewFrame() {
    if (!context_) return;
    ImGui::SetCurrentContext(context_);
    // The backends go first: they supply the screen size, time step and input that ImGui::NewFrame
    // reads.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Two frames within one tick of the clock would give a zero step, which ImGui rejects.
    ImGuiIO& io = ImGui::GetIO();
    if (io.DeltaTime <= 0.0f) io.DeltaTime = 1e-4f;
    ImGui::NewFrame();
}

void ImGuiLayer::Render() {
    if (!context_) return;
    ImGui::SetCurrentContext(context_);
    // Ends the frame and builds the draw data that the next line fetches.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine::gui
