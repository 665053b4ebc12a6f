#pragma once
// The studio built as `vimble studio` builds it, for the tests that drive it with pointer events and
// keys: the default palette, the sample settings at 32 x 32, and a component whose frame update runs
// before the studio's (so that input fed there is what the studio sees that frame).

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "GridPicker.h"
#include "Studio.h"
#include "StudioScene.h"
#include "StudioScript.h"
#include "apps/vimble/GeneratorSettingsFile.h"
#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/animators/JuicyAnimator.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/gui/GuiFrame.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"

namespace studio_test {

using namespace VimbleMapEditor::Core;
using engine::Vector2;
using engine::Vector3;
using vimble::studio::Studio;

inline const std::filesystem::path kSource =
    std::getenv("FB_SOURCE_DIR") ? std::getenv("FB_SOURCE_DIR") : ".";

// A folder of this test process's own: the test command runs each test in a process of its own, and
// several checkouts may run their tests on one machine at once.
inline std::filesystem::path Scratch(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vimble-studio-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Runs `step` at the start of every frame, before the studio looks at the input.
class Driver : public engine::Component {
  public:
    std::function<void(int frame)> step;
    int frame = 0;
    void OnFrame() {
        ++frame;
        if (step) step(frame);
    }
};

// The GUI item of the last frame whose text is `text` (or starts with it).
inline const engine::gui::GuiItem* Item(const std::string& text, bool prefix = false) {
    for (const auto& item : engine::gui::GuiFrame::Current().items())
        if (item.text == text || (prefix && item.text.rfind(text, 0) == 0) || item.text == "\u25CF " + text)
            return &item;
    return nullptr;
}

// GUI points are from the top left; input positions from the bottom left.
inline Vector2 ToInput(Vector2 gui) {
    return {gui.x, static_cast<float>(engine::Screen::height() - 1) - gui.y};
}

struct Session {
    engine::Engine engine;
    engine::content::AssetStore store{kSource / "content"};
    VimblePalette longPalette;
    Driver* driver = nullptr;
    vimble::studio::ScriptPlayer* script = nullptr;  // plays `steps` once they are given
    Studio* studio = nullptr;

    // The default palette, or its entries `paletteCopies` times over; a screen of width × height;
    // the map being edited kept in `keep` when it is given (an empty `saveTarget` then takes the kept
    // one's).
    explicit Session(const std::filesystem::path& saveTarget, int paletteCopies = 1, int width = 1280,
                     int height = 720, const std::filesystem::path& keep = {}) {
        engine::Screen::SetSize(width, height);
        engine::Input::Reset();
        vimble::studio::StudioSetup setup;
        vimble::studio::StudioScene::RegisterTypes();
        setup.palette = &store.LoadAsset<VimblePalette>("vimble/default-palette.json");
        if (paletteCopies > 1) {
            longPalette.SetFailback(setup.palette->Failback());
            for (int copy = 0; copy < paletteCopies; ++copy)
                for (int i = 0; i < setup.palette->Count(); ++i)
                    longPalette.AddItem((*setup.palette)[i]);
            setup.palette = &longPalette;
        }
        setup.configure = [this](VimbleGenerator& g) {
            GeneratorSettingsFile::Read(kSource / "content/vimble/sample-settings.json", g, store);
            g.SetSizeX(32);
            g.SetSizeY(32);
        };
        setup.saveTarget = saveTarget;
        setup.session = keep;
        setup.first = [this](engine::Scene& scene) {
            driver = scene.CreateObject("Driver")->AddComponent<Driver>();
            script = scene.CreateObject("Script")->AddComponent<vimble::studio::ScriptPlayer>();
        };
        studio = &vimble::studio::StudioScene::Build(engine, store, setup);
        script->studio = studio;
    }
    ~Session() { engine::Input::Reset(); }

    VimbleRenderer& renderer() const { return *studio->object().scene().FindComponent<VimbleRenderer>(); }
    JuicyAnimator& animator() const { return *studio->object().scene().FindComponent<JuicyAnimator>(); }

    // The screen point of the top face of column (x, z)'s highest block, and the cell painting there fills.
    std::pair<Vector2, Vector3Int> Column(int x, int z) {
        int top = -1;
        for (int l = 0; l < studio->map()->LayerCount(); ++l)
            for (const auto& b : (*studio->map())[l]->Blocks)
                if (b && b->X() == x && b->Z() == z) top = std::max(top, b->Y());
        const float cell = renderer().CellSize();
        const Vector3 world = renderer().transform().ToWorldPoint(Vector3(x, top + 0.45f, z) * cell);
        const Vector3 screen = engine::render::Camera::main()->WorldToScreen(world);
        const Vector2 point(screen.x, screen.y);
        const auto hit = vimble::studio::GridPicker::Pick(renderer(), *engine::render::Camera::main(), point);
        return {point, hit ? hit->before : Vector3Int(-9999)};
    }
};

}  // namespace studio_test
