#pragma once
// The studio: generate a map from editable settings, watch it build up and take down, edit it with the
// renderer's operations, save it. It sits on its own object and drives the map root, which carries
// the generator, the renderer, the build-up animator and the demo panels.
//
// The left button applies the current tool where the pointer is: Pick takes a block's palette entry,
// Paint puts the chosen entry on the face under the pointer (a square of the brush's size, into the
// current layer), Erase removes blocks (the same square), Turn turns one a quarter, Fill gives a
// connected region of one entry in a layer the chosen entry, Box and Line fill or erase what a drag
// spans, Select drags out a box to copy, paste, move, turn or delete. Paint, Erase, Box and Line
// are mirrored across the map's middle along x, z or both when asked. Every use is one undo step;
// one that would touch more than the editor's bound says so and changes nothing. Presses that start
// on the GUI are the GUI's. The keys are listed by the help overlay (? or F1), from KeyHelp().
//
// Files come and go through the host (StudioHost): a map handed in (dropped on the window, chosen in
// the page) is opened; every file written (Save, Export .glb) is handed out (in a page, a download).
// With a session folder (KeepSession) the map being edited is kept there after every change, so that
// a run that ends without saving (a page reloaded or closed) goes on from it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "GridPicker.h"
#include "MapEditor.h"
#include "ToolShapes.h"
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

class StudioSession;

// What the studio asks of the platform it runs on: StudioCommand gives it the platform's
// (engine/platform/UserFiles.h), tests give their own. Each may be empty.
struct StudioHost {
    // The files handed in since the last call, to open.
    std::function<std::vector<std::filesystem::path>()> takeHandedFiles;
    // Opens the platform's file picker for maps (what is chosen is handed in); empty where there is
    // none, and then the studio shows no Open button.
    std::function<void()> pickMap;
    // Called with every file the studio wrote; returns what the user is told of it ("downloaded"),
    // or empty.
    std::function<std::string(const std::filesystem::path&)> handOut;
};

class Studio final : public engine::Component {
  public:
    enum class Tool { Pick, Paint, Erase, Turn, Fill, Box, Line, Select };
    static constexpr int kToolCount = 8;
    static constexpr int kMaxBrush = 9;
    // Where a selection being pasted or moved goes when the left button is pressed.
    enum class Placing { None, Paste, Move };

    ~Studio() override;

    // The parts it works with (the scene builder sets them).
    void Attach(engine::SceneObject& mapRoot, engine::render::OrbitCamera& camera,
                engine::SceneObject& cursor, VimbleMapEditor::Test::VimbleTestGUI_Animator& buttonsPanel,
                VimbleMapEditor::Test::VimbleTestGUI_Generator& barsPanel,
                engine::content::AssetStore& store);
    // Where Save writes: `file` with its own form, and the same name with the other form's extension.
    void SetSaveTarget(const std::filesystem::path& file) { saveTarget_ = file; }
    const std::filesystem::path& saveTarget() const { return saveTarget_; }
    // Shows a map made elsewhere (an opened file); the studio owns it from now on. `carriesEdits`: the
    // map holds edits that were never saved (a kept session's), so it counts as unsaved until saved.
    void ShowMap(std::unique_ptr<VimbleMapEditor::Core::VimbleMap> map, bool carriesEdits = false);
    void SetHost(StudioHost host);
    // Keeps the map being edited in `folder` (StudioSession) from now on, after every change.
    void KeepSession(const std::filesystem::path& folder);
    const StudioSession* session() const { return session_.get(); }

    // The studio's actions, as the GUI and the keys call them.
    void Generate();
    void BuildUp();
    void TakeDown();
    bool Save(bool binary);
    // Opens a map file in place of the shown one (over unsaved edits only when asked twice); Save then
    // writes to that file. False, with the reason in the status line, when it is not opened.
    bool Open(const std::filesystem::path& file);
    // Writes the map as a glTF binary file beside where Save writes (the same name, ".glb"), drawn as
    // `vimble export --format gltf` draws it.
    bool ExportGlb();
    std::filesystem::path ExportPath() const;
    // A press of the left button at a screen point (input coordinates); Box, Line and Select go on
    // until Release.
    void Press(const engine::Vector2& screenPoint, bool shift = false);
    void Release(const engine::Vector2& screenPoint);
    // The selection's actions; each says in the status line what it did.
    void CopySelection();
    void StartPlacing(Placing what);
    void DeleteSelection();
    void TurnSelection();
    // Moves the selection with its blocks `dy` cells up (or down).
    void LiftSelection(int dy);
    void DropSelection();

    Tool tool = Tool::Paint;
    int selectedEntry = 0;
    int currentLayer = 0;
    int paintRotation = 0;
    int brushSize = 1;         // Paint and Erase: the side of the square, 1 … kMaxBrush
    bool shapeErases = false;  // Box and Line: erase what they span instead of filling it
    Mirror mirror;             // the flags; the planes are set from each map shown
    bool helpShown = false;

    VimbleMapEditor::Core::VimbleMap* map() const { return map_.get(); }
    MapEditor* editor() const { return editor_.get(); }
    const std::string& status() const { return status_; }
    // Puts a message of the caller's in the status line (and the log).
    void Tell(std::string text);
    const std::optional<CellBox>& selection() const { return selection_; }
    const Clip& clipboard() const { return clipboard_; }
    Placing placing() const { return placing_; }
    std::filesystem::path SavePath(bool binary) const;
    // Edits since the map was saved, opened or made.
    bool Unsaved() const;

    // The layout is made for kDesignWidth × kDesignHeight GUI units; a smaller window shows all of
    // it scaled down (text included), a larger one spreads it out.
    static constexpr float kDesignWidth = 1200, kDesignHeight = 640;
    // The first palette entry and layer shown when their lists are longer than the room for them.
    int paletteTop = 0;
    int layerTop = 0;
    // The help overlay's lines: keys and what they do.
    static const std::vector<std::pair<std::string, std::string>>& KeyHelp();
    static const char* ToolName(Tool tool);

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
    std::optional<GridHit> PickAt(const engine::Vector2& screenPoint) const;
    // The cell a tool starts or ends at for a hit: the block's own cell when the tool takes blocks
    // away or selects them, the cell in front of the face when it adds.
    Vector3Int ToolCell(const GridHit& hit) const;
    // The region Box or Line spans from the drag's start to `end`, or a brush square at a hit.
    CellRegion DragRegion(const GridHit& end) const;
    CellRegion BrushRegion(const GridHit& hit) const;
    CellBox SelectionBox(const GridHit& end) const;
    // Paints or erases a region (mirrored as asked) and says what came of it.
    void PaintOrErase(const CellRegion& region, bool erase, const char* what);
    void Report(const char* what, const EditResult& result, const char* done);
    // Where a clip's low corner goes when placed at the hit: centred on the cell in front of the face
    // under the pointer, standing on that face for a paste, at the selection's own height for a move.
    Vector3Int PlaceAt(const GridHit& hit, const Clip& clip) const;
    void Place(const GridHit& hit);
    // The translucent boxes that show what a tool will touch, the selection and the mirror planes.
    void UpdatePreview();
    // Places a preview box at a centre and of a size in cell units of the map.
    void ShowBox(engine::SceneObject& box, const engine::Vector3& centre, const engine::Vector3& size,
                 const engine::Color& colour);
    engine::SceneObject& PreviewBox(size_t i);
    // Each draws `rows` of its list from its top entry and returns the height it took.
    float DrawPalette(float x, float y, int rows);
    float DrawLayers(float x, float y, int rows);
    void DrawToolBar(float x, float y, float width);
    void DrawToolOptions(float x, float y, float width);
    void DrawBottomRow(float y);
    void DrawStatus(float width, float height);
    void DrawTooltip();
    void DrawHelp(float width, float height);
    std::string EntryName(int index) const;
    // "to F." or, when the host handed the file out, "to F (downloaded)."
    std::string Delivered(const std::filesystem::path& file);
    // Asks for a second go before unsaved edits are replaced: true when they may go now.
    bool MayReplace(const std::string& again);
    void OpenHandedFiles();
    void KeepSessionUpToDate();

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
    std::optional<GridHit> dragStart_;  // Box, Line, Select: where the press was
    bool dragShift_ = false;
    std::optional<CellBox> selection_;
    Clip clipboard_, moving_;  // moving_: the selection's blocks while a move is being placed
    Placing placing_ = Placing::None;
    std::vector<engine::Ref<engine::SceneObject>> preview_;
    std::string status_;
    std::string tooltip_;  // the palette mark under the pointer, drawn last
    engine::Vector2 tooltipAt_{0, 0};
    float guiScale_ = 1;                        // screen pixels per GUI unit, for the last frame drawn
    engine::gui::Rect paletteBox_, layersBox_;  // in GUI units, for the last frame drawn
    int paletteRows_ = 0, layerRows_ = 0;       // rows shown in the last frame
    uint64_t savedAtChange_ = 0;  // the editor's change count when the map was last saved or made
    bool carriedEdits_ = false;   // the map came with edits never saved (a kept session's)
    // What a second go replaces the unsaved edits with ("Generate", a file's path); empty: none asked.
    std::string confirmReplace_;
    StudioHost host_;
    std::unique_ptr<StudioSession> session_;
    uint64_t shownMaps_ = 0;  // counts the maps shown, so that the session sees a new one
    // The session as last written: the map shown, the editor's change count, whether unsaved.
    std::tuple<uint64_t, uint64_t, bool, std::filesystem::path> sessionWritten_{~uint64_t{0}, 0, false, {}};
};

}  // namespace vimble::studio
