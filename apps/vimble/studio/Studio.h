#pragma once
// The studio: generate a map from editable settings, watch it build up and take down, edit it with the
// renderer's operations, save it. It sits on its own object and drives the map root, which carries
// the generator, the renderer, the build-up animator and the demo panels.
//
// The left button applies the current tool where the pointer is: Pick takes a block's palette entry,
// Paint puts the chosen entry on the face under the pointer (into the current layer), Erase removes a
// block, Turn turns one a quarter. Presses that start on the GUI are the GUI's.
// Keys: 1 to 4 choose the tool, R turns the block to paint, Ctrl+Z undoes, Ctrl+Y (or Ctrl+Shift+Z)
// redoes, Ctrl+S saves, G generates.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GridPicker.h"
#include "MapEditor.h"
#include "engine/core/Component.h"
#include "engine/gui/Rect.h"

namespace engine {
class SceneObject;
}
namespace engine::content {
class AssetStore;
}
namespace engine::render {
class OrbitCamera;
}
namespace VimbleMapEditor::Core {
class JuicyAnimator;
class VimbleGenerator;
class VimbleMap;
class VimblePalette;
class VimbleRenderer;
}  // namespace VimbleMapEditor::Core
namespace VimbleMapEditor::Test {
class VimbleTestGUI_Animator;
class VimbleTestGUI_Generator;
}  // namespace VimbleMapEditor::Test

namespace vimble::studio {

class Studio final : public engine::Component {
  public:
    enum class Tool { Pick, Paint, Erase, Turn };

    ~Studio() override;

    // The parts it works with (the scene builder sets them).
    void Attach(engine::SceneObject& mapRoot, engine::render::OrbitCamera& camera,
                engine::SceneObject& cursor, VimbleMapEditor::Test::VimbleTestGUI_Animator& buttonsPanel,
                VimbleMapEditor::Test::VimbleTestGUI_Generator& barsPanel,
                engine::content::AssetStore& store);
    // Where Save writes: `file` with its own form, and the same name with the other form's extension.
    void SetSaveTarget(const std::filesystem::path& file) { saveTarget_ = file; }
    // Shows a map made elsewhere (an opened file); the studio owns it from now on.
    void ShowMap(std::unique_ptr<VimbleMapEditor::Core::VimbleMap> map);

    // The studio's actions, as the GUI and the keys call them.
    void Generate();
    void BuildUp();
    void TakeDown();
    bool Save(bool binary);
    void ApplyTool(const engine::Vector2& screenPoint);

    Tool tool = Tool::Paint;
    int selectedEntry = 0;
    int currentLayer = 0;
    int paintRotation = 0;

    VimbleMapEditor::Core::VimbleMap* map() const { return map_.get(); }
    MapEditor* editor() const { return editor_.get(); }
    const std::string& status() const { return status_; }
    std::filesystem::path SavePath(bool binary) const;
    // Edits since the map was saved, opened or made.
    bool Unsaved() const;

    // The layout is made for kDesignWidth × kDesignHeight GUI units; a smaller window shows all of
    // it scaled down (text included), a larger one spreads it out.
    static constexpr float kDesignWidth = 1200, kDesignHeight = 640;
    // The first palette entry and layer shown when their lists are longer than the room for them.
    int paletteTop = 0;
    int layerTop = 0;

    void OnStart();
    void OnFrame();
    void OnGui();

  private:
    bool PointerOnGui(const engine::Vector2& screenPoint) const;
    // The point in the studio's GUI units.
    engine::Vector2 ToGui(const engine::Vector2& screenPoint) const;
    // Mouse wheel over a list that scrolls: the list takes it, the camera does not zoom.
    bool ScrollLists(const engine::Vector2& screenPoint, float wheel);
    void Keys();
    void UpdateHover();
    void FrameMap();
    // Each draws `rows` of its list from its top entry and returns the height it took.
    float DrawPalette(float x, float y, int rows);
    float DrawLayers(float x, float y, int rows);
    void DrawTools(float y);
    std::string EntryName(int index) const;

    engine::Ref<engine::SceneObject> mapRoot_, cursor_;
    engine::Ref<engine::render::OrbitCamera> camera_;
    engine::Ref<VimbleMapEditor::Core::VimbleGenerator> generator_;
    engine::Ref<VimbleMapEditor::Core::VimbleRenderer> renderer_;
    engine::Ref<VimbleMapEditor::Core::JuicyAnimator> animator_;
    engine::Ref<VimbleMapEditor::Test::VimbleTestGUI_Animator> buttonsPanel_;
    engine::Ref<VimbleMapEditor::Test::VimbleTestGUI_Generator> barsPanel_;
    engine::content::AssetStore* store_ = nullptr;
    std::unique_ptr<VimbleMapEditor::Core::VimbleMap> map_;
    std::unique_ptr<MapEditor> editor_;
    std::filesystem::path saveTarget_ = "map.json";
    std::vector<engine::Color> entryColours_;  // the palette's, worked out once
    std::optional<GridHit> hover_;
    std::string status_;
    float guiScale_ = 1;                        // screen pixels per GUI unit, for the last frame drawn
    engine::gui::Rect paletteBox_, layersBox_;  // in GUI units, for the last frame drawn
    int paletteRows_ = 0, layerRows_ = 0;       // rows shown in the last frame
    uint64_t savedAtChange_ = 0;  // the editor's change count when the map was last saved or made
    bool confirmGenerate_ = false;
};

}  // namespace vimble::studio
