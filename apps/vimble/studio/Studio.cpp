#include "Studio.h"

#include <fmt/format.h>

#include <algorithm>

#include "SettingsPanel.h"
#include "StudioExport.h"
#include "StudioSession.h"
#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/demo/VimbleTestGUI_Animator.h"
#include "blockmap/demo/VimbleTestGUI_Generator.h"
#include "blockmap/export/BlockColours.h"
#include "blockmap/scene/animators/JuicyAnimator.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/content/AssetStore.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/gui/DrawSurface.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiFrame.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/OrbitCamera.h"
#include "engine/render/ShapeRenderer.h"

namespace vimble::studio {

using namespace VimbleMapEditor::Core;
using engine::Input;
using engine::InputKey;
namespace gui = engine::gui;

namespace {

// The active choice among buttons is marked with a dot.
std::string Marked(bool active, std::string_view text) {
    return active ? fmt::format("\u25CF {}", text) : std::string(text);
}

// Lengths in GUI units, before guiScale_ is applied; kBarsWidening alone is a plain factor. kRow
// is the pitch of the list rows, whose buttons are 22 high.
constexpr float kLeft = 12, kBarsTop = 80, kBarsWidening = 1.25f, kSettingsTop = 212, kRightWidth = 232,
                kLeftWidth = 318, kRow = 24;
// A list box: its title row above the rows (and the gap below it), and the layers' "Add layer" row.
constexpr float kListHead = 34, kListGap = 6, kAddLayerRow = 28;

// `text` cut at its end with "…" so that it fits `width` GUI units at the GUI's font size.
std::string Fit(std::string text, float width) {
    const gui::DrawSurface& surface = gui::DrawSurface::Current();
    if (surface.MeasureText(text, gui::kFontSize).x <= width) return text;
    // The ellipsis is measured along with the text, so the result fits as a whole. If not even one
    // character fits, the loop ends on empty text and the ellipsis is returned alone.
    while (!text.empty() && surface.MeasureText(text + "\u2026", gui::kFontSize).x > width) {
        // Whole UTF-8 sequences only: continuation bytes go with their lead byte.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        // Drops the lead byte, or a plain ASCII character. For "é", stored as C3 A9, the inner
        // loop took A9 and this takes C3.
        if (!text.empty()) text.pop_back();
    }
    return text + "\u2026";
}

}  // namespace

// Defaulted here, where VimbleMap is a complete type, which the unique_ptr that owns the map needs
// in order to delete it.
Studio::~Studio() = default;

void Studio::Attach(engine::SceneObject& mapRoot, engine::render::OrbitCamera& camera,
                    engine::SceneObject& cursor, VimbleMapEditor::Test::VimbleTestGUI_Animator& buttonsPanel,
                    VimbleMapEditor::Test::VimbleTestGUI_Generator& barsPanel,
                    engine::content::AssetStore& store) {
    mapRoot_ = &mapRoot;
    camera_ = &camera;
    cursor_ = &cursor;
    buttonsPanel_ = &buttonsPanel;
    barsPanel_ = &barsPanel;
    // The wheel over the GUI scrolls the lists; elsewhere it zooms.
    camera.wheelTaken = [this](const engine::Vector2& p) { return PointerOnGui(p); };
    store_ = &store;
    generator_ = mapRoot.Find<VimbleGenerator>();
    renderer_ = mapRoot.Find<VimbleRenderer>();
    animator_ = mapRoot.Find<JuicyAnimator>();
    if (renderer_) editor_ = std::make_unique<MapEditor>(*renderer_);
    if (renderer_ && renderer_->Palette()) {
        entryColours_ = VimbleMapEditor::Export::BlockColours::OfPalette(*renderer_->Palette());
        for (engine::Color& c : entryColours_)
            c.a = 1;
    }
}

void Studio::ShowMap(std::unique_ptr<VimbleMap> map, bool carriesEdits) {
    if (!renderer_ || !map) return;
    if (animator_) animator_->Stop();
    // The old objects go before the old map, which they were made from.
    renderer_->SetMap(map.get());
    renderer_->ReloadAll(true);
    map_ = std::move(map);
    editor_->Clear();
    currentLayer = std::clamp(currentLayer, 0, std::max(0, map_->LayerCount() - 1));
    hover_.reset();
    dragStart_.reset();
    DropSelection();
    // The mirror planes run through the middle of the map as it is now, and stay there while it is
    // edited (a plane that followed the bounds would wander with every block painted at an edge).
    const auto bounds = map_->GetMapBounds(1.0f);
    mirror.sumX = static_cast<int>(std::lround(bounds.min().x + bounds.max().x));
    mirror.sumZ = static_cast<int>(std::lround(bounds.min().z + bounds.max().z));
    savedAtChange_ = editor_->Changes();
    carriedEdits_ = carriesEdits;
    confirmReplace_.clear();
    ++shownMaps_;
    FrameMap();
    BuildUp();
}

void Studio::Tell(std::string text) {
    status_ = std::move(text);
    engine::Log::Info(status_);
}

void Studio::SetHost(StudioHost host) {
    host_ = std::move(host);
}

void Studio::KeepSession(const std::filesystem::path& folder) {
    session_ = std::make_unique<StudioSession>(folder);
}

void Studio::KeepSessionUpToDate() {
    if (!session_ || !map_ || !editor_) return;
    auto now = std::make_tuple(shownMaps_, editor_->Changes(), Unsaved(), saveTarget_);
    if (now == sessionWritten_) return;
    std::string error;
    // A failure is said once; the next change tries again.
    if (!session_->Write(*map_, saveTarget_, Unsaved(), &error))
        engine::Log::Error(
            fmt::format("the session could not be kept in {}: {}", session_->folder().string(), error));
    sessionWritten_ = std::move(now);
}

bool Studio::MayReplace(const std::string& again) {
    if (!Unsaved() || confirmReplace_ == again) return true;
    confirmReplace_ = again;
    return false;
}

bool Studio::Open(const std::filesystem::path& file) {
    if (!renderer_ || !store_) return false;
    const std::string name = file.filename().string();
    if (!MayReplace(file.string())) {
        status_ = fmt::format("The map has unsaved edits: open {} again to replace it, or save first.", name);
        return false;
    }
    std::unique_ptr<VimbleMap> map;
    try {
        map = VimbleMapFile::Load(file, *store_);
    } catch (const std::exception& e) {
        status_ = fmt::format("Not opened: {}", e.what());
        engine::Log::Error(status_);
        return false;
    }
    const int blocks = map->GetBlockCount();
    ShowMap(std::move(map));
    saveTarget_ = file;
    status_ = fmt::format("Opened {}: {} blocks.", name, blocks);
    engine::Log::Info(status_);
    return true;
}

void Studio::OpenHandedFiles() {
    if (!host_.takeHandedFiles) return;
    for (const std::filesystem::path& file : host_.takeHandedFiles())
        Open(file);
}

std::string Studio::Delivered(const std::filesystem::path& file) {
    const std::string how = host_.handOut ? host_.handOut(file) : std::string();
    return how.empty() ? file.string() : fmt::format("{} ({})", file.filename().string(), how);
}

std::filesystem::path Studio::ExportPath() const {
    return std::filesystem::path(saveTarget_).replace_extension(".glb");
}

bool Studio::ExportGlb() {
    if (!map_ || !renderer_) return false;
    const std::filesystem::path file = ExportPath();
    size_t blocks = 0;
    try {
        const GlbExport glb = MakeGlb(*map_, *renderer_, file);
        std::string error;
        if (!engine::DurableFile::Write(file, glb.bytes, engine::DurableFile::kDefaultMode, &error))
            throw std::runtime_error(error);
        blocks = glb.blocks;
    } catch (const std::exception& e) {
        status_ = fmt::format("Not exported: {}", e.what());
        engine::Log::Error(status_);
        return false;
    }
    status_ = fmt::format("Exported {} blocks to {}.", blocks, Delivered(file));
    engine::Log::Info(status_);
    return true;
}

void Studio::Generate() {
    if (!generator_ || !renderer_) return;
    if (!MayReplace("Generate")) {
        status_ = "The map has unsaved edits: press Generate again to replace it, or save first.";
        return;
    }
    auto map = generator_->Generate();
    const int blocks = map->GetBlockCount();
    const std::string name = map->name;
    // A fresh map holds no edits of anyone's: it can be made again from the seed and the settings.
    ShowMap(std::move(map));
    status_ = fmt::format("Generated \"{}\": {} blocks.", name, blocks);
}

void Studio::BuildUp() {
    if (animator_) animator_->Play();
}

void Studio::TakeDown() {
    if (animator_) animator_->PlayInverse();
}

std::filesystem::path Studio::SavePath(bool binary) const {
    std::filesystem::path path = saveTarget_;
    // The extension changes only when it does not match the wanted format: "town.json" saved as
    // binary becomes "town.vmap", while a name that already fits is kept as it is.
    if (VimbleMapFile::IsBinaryName(path) != binary) path.replace_extension(binary ? ".vmap" : ".json");
    return path;
}

bool Studio::Save(bool binary) {
    if (!map_ || !store_) return false;
    const std::filesystem::path path = SavePath(binary);
    try {
        VimbleMapFile::Save(*map_, path, *store_);
    } catch (const std::exception& e) {
        // The status line may be too short for the whole reason: the log keeps it.
        status_ = fmt::format("Not saved: {}", e.what());
        engine::Log::Error(status_);
        return false;
    }
    savedAtChange_ = editor_->Changes();
    carriedEdits_ = false;
    confirmReplace_.clear();
    status_ = fmt::format("Saved {} blocks to {}.", map_->GetBlockCount(), Delivered(path));
    engine::Log::Info(status_);
    return true;
}

bool Studio::Unsaved() const {
    return editor_ && (carriedEdits_ || editor_->Changes() != savedAtChange_);
}

void Studio::FrameMap() {
    if (!map_ || !camera_ || !renderer_) return;
    const float cell = renderer_->CellSize();
    const auto bounds = map_->GetMapBounds(cell);
    const engine::Transform& root = renderer_->transform();
    // The camera gets the centre in world space and half the diagonal of the scaled bounds as the
    // radius: a size of (3, 4, 12) at scale 1 has a diagonal of 13 and gives 6.5.
    camera_->Frame(root.ToWorldPoint(bounds.center), glm::length(bounds.size * root.worldScale()) * 0.5f);
}

engine::Vector2 Studio::ToGui(const engine::Vector2& p) const {
    // Flips y, since screen points count from the bottom and the GUI from the top, then undoes the
    // scale. On a screen 1080 high at scale 0.5, the point (100, 79) becomes (200, 2000).
    return engine::Vector2(p.x, static_cast<float>(engine::Screen::height() - 1) - p.y) / guiScale_;
}

// Moves the list under the pointer by one row and tells whether there was one. The boxes are those
// of the last draw, and the new top row may be out of range until the list's draw function clamps
// it. A wheel value of zero would count as a step down, so the caller filters it out.
bool Studio::ScrollLists(const engine::Vector2& screenPoint, float wheel) {
    const engine::Vector2 g = ToGui(screenPoint);
    const int step = wheel > 0 ? -1 : 1;  // the wheel away from the user shows earlier rows
    if (paletteBox_.Contains(g)) {
        paletteTop += step;
        return true;
    }
    if (layersBox_.Contains(g)) {
        layerTop += step;
        return true;
    }
    return false;
}

bool Studio::PointerOnGui(const engine::Vector2& p) const {
    // Flipped like in ToGui but not divided by the scale: the GUI frame's items are compared in
    // screen pixels, while the list boxes are kept in GUI units.
    const engine::Vector2 g(p.x, static_cast<float>(engine::Screen::height() - 1) - p.y);
    for (const gui::GuiItem& item : gui::GuiFrame::Current().items())
        if (item.rect.Contains(g)) return true;
    return false;
}

void Studio::OnStart() {
    // The studio draws the build-up buttons itself (under its scale), so the engine does not start
    // that panel: its start, which asks for the frame rate, runs here.
    if (auto* buttons = buttonsPanel_.Get()) buttons->OnStart();
}

std::string Studio::EntryName(int index) const {
    const VimblePalette* palette = renderer_ ? renderer_->Palette() : nullptr;
    // Resolved as for drawing, so an entry without a template of its own shows the fallback's
    // name, and "nothing" appears when there is no fallback either.
    const engine::SceneObject* t = MapEditor::TemplateOf(palette, index);
    return fmt::format("entry {} ({})", index, t ? t->name() : "nothing");
}

const char* Studio::ToolName(Tool t) {
    static const char* const names[kToolCount] = {"Pick", "Paint", "Erase", "Turn",
                                                  "Fill", "Box",   "Line",  "Select"};
    return names[static_cast<int>(t)];
}

const std::vector<std::pair<std::string, std::string>>& Studio::KeyHelp() {
    static const std::vector<std::pair<std::string, std::string>> lines = {
        {"1 to 8", "Pick, Paint, Erase, Turn, Fill, Box, Line, Select"},
        {"Left button", "use the tool; Box, Line and Select drag corner to corner"},
        {"Shift + Select drag", "only the heights between the corners"},
        {"R", "turn what is painted a quarter"},
        {"[ and ]", "brush size for Paint and Erase"},
        {"X", "Box and Line: fill or erase"},
        {"M, Shift + M", "mirror along x, along z"},
        {"Ctrl+C, Ctrl+V", "copy the selection; paste it (click to place)"},
        {"Ctrl+M", "move the selection across (click to place)"},
        {"T, Delete", "turn the selection a quarter; delete its blocks"},
        {"Page Up, Page Down", "lift or lower the selection"},
        {"Esc", "cancel placing, drop the selection, close this"},
        {"Ctrl+Z, Ctrl+Y", "undo, redo (every tool's use is one step)"},
        {"Ctrl+S, G", "save; generate a new map"},
        {"Right drag, wheel", "turn the view, zoom; middle drag moves it"},
        {"A, 4, L", "palette marks: adaptive, random (of 4), layer fixing"},
        {"? or F1", "this help"},
    };
    return lines;
}

namespace {

// A list box with its title; when the list is longer than its rows, the title says which rows show
// (left, so that it leaves room) and ▲ ▼ at the right move `top`.
void ListBox(const gui::Rect& box, const char* title, int count, int rows, int& top) {
    if (count <= rows) {
        gui::Box(box, title);
        return;
    }
    gui::Box(box);
    const float x = box.x + 6, y = box.y + 6;
    // Rows are numbered from zero, like the entries: top 5 with 10 rows of 40 reads "5–14 of 40".
    const std::string shown = fmt::format("{} {}\u2013{} of {}", title, top, top + rows - 1, count);
    gui::Label({x, y - 2, 160, 20}, Fit(shown, 160));
    // The buttons may push `top` one past either end; the caller clamps it again before it uses
    // the value as an index.
    if (gui::Button({x + 166, y - 2, 24, 20}, "\u25B2")) --top;
    if (gui::Button({x + 192, y - 2, 24, 20}, "\u25BC")) ++top;
}

// The toolbar between the two columns: its box, and the x where the columns' boxes leave room.
constexpr float kToolsLeft = kLeft + kLeftWidth + 6, kToolsTop = 6, kToolsHeight = 78, kToolRow = 28;
// The status lines' box above the bottom row of buttons, measured from the bottom.
constexpr float kStatusTop = 104, kStatusHeight = 56;

}  // namespace

float Studio::DrawPalette(float x, float y, int rows) {
    const VimblePalette* palette = renderer_ ? renderer_->Palette() : nullptr;
    const int count = palette ? palette->Count() : 0;
    rows = std::clamp(rows, 0, count);
    paletteTop = std::clamp(paletteTop, 0, count - rows);
    const float height = kListHead + kRow * static_cast<float>(rows);
    paletteBox_ = {x - 6, y - 6, kRightWidth, height};
    ListBox(paletteBox_, "Palette", count, rows, paletteTop);
    paletteTop = std::clamp(paletteTop, 0, count - rows);
    y += 22;
    gui::DrawSurface& surface = gui::DrawSurface::Current();
    const engine::Vector2 pointer = ToGui(Input::MousePosition());
    for (int i = paletteTop; i < paletteTop + rows; ++i) {
        const engine::SceneObject* t = (*palette)[i];
        const std::string name = t ? t->name() : "(empty)";
        const gui::Rect button{x, y, 164, 22}, mark{x + 170, y, 22, 22};
        if (gui::Button(button, Fit(Marked(i == selectedEntry, fmt::format("{} {}", i, name)), 156))) {
            selectedEntry = i;
            tool = tool == Tool::Pick || tool == Tool::Erase || tool == Tool::Select ? Tool::Paint : tool;
        }
        // The special-block label, and the colour the entry stands for (drawn in screen pixels).
        const std::string label = MapEditor::PaletteLabel(t);
        gui::Label(mark, label);
        // What the mark means, shown while the pointer is on the entry's row.
        if (!label.empty() && (button.Contains(pointer) || mark.Contains(pointer))) {
            tooltip_ = fmt::format("{}  {}", label, MapEditor::PaletteLabelMeaning(t));
            tooltipAt_ = {x - 6, y};
        }
        if (static_cast<size_t>(i) < entryColours_.size())
            surface.FillRect({(x + 196) * guiScale_, (y + 3) * guiScale_, 16 * guiScale_, 16 * guiScale_},
                             entryColours_[static_cast<size_t>(i)], 2 * guiScale_);
        y += kRow;
    }
    return height;
}

// Works like DrawPalette, with one more row for the "Add layer" button. Rows appear only when
// there is a map, and ShowMap sets one only with a renderer, so renderer_ and editor_ are used
// here unchecked.
float Studio::DrawLayers(float x, float y, int rows) {
    const int count = map_ ? map_->LayerCount() : 0;
    rows = std::clamp(rows, 0, count);
    layerTop = std::clamp(layerTop, 0, count - rows);
    const float height = kListHead + kAddLayerRow + kRow * static_cast<float>(rows);
    layersBox_ = {x - 6, y - 6, kRightWidth, height};
    ListBox(layersBox_, "Layers", count, rows, layerTop);
    layerTop = std::clamp(layerTop, 0, count - rows);
    y += 22;
    for (int i = layerTop; i < layerTop + rows; ++i) {
        const VimbleLayer* layer = (*map_)[i];
        if (layer && gui::Button({x, y, 156, 22},
                                 Fit(Marked(i == currentLayer,
                                            fmt::format("{} ({})", layer->LayerName, layer->BlockCount())),
                                     148)))
            currentLayer = i;
        const bool visible = renderer_->GetLayerVisible(i);
        // Goes through the editor and not straight to the renderer, so that hiding a layer can be
        // undone and counts as a change.
        if (layer && gui::Button({x + 160, y, 56, 22}, visible ? "Hide" : "Show"))
            editor_->SetLayerVisible(i, !visible);
        y += kRow;
    }
    if (gui::Button({x, y + 4, 216, 22}, "Add layer") && editor_) {
        editor_->AddLayer();
        currentLayer = map_->LayerCount() - 1;
        layerTop = currentLayer;  // shown: clamped to the last screenful
    }
    return height;
}

void Studio::DrawToolBar(float x, float y, float width) {
    const float gap = 4;
    const float button = std::floor((width - gap * (kToolCount - 1)) / kToolCount);
    for (int i = 0; i < kToolCount; ++i) {
        const Tool t = static_cast<Tool>(i);
        const float bx = x + static_cast<float>(i) * (button + gap);
        if (gui::Button({bx, y, button, kToolRow}, Fit(Marked(tool == t, ToolName(t)), button - 8))) {
            tool = t;
            dragStart_.reset();
            placing_ = Placing::None;
        }
    }
}

void Studio::DrawToolOptions(float x, float y, float width) {
    const float right = x + width;
    auto next = [&x, y](float w) {
        const gui::Rect r{x, y, w, kToolRow};
        x += w + 6;
        return r;
    };
    auto rotation = [&] {
        // Turning what is painted, unless the entry's special block forbids it.
        const VimblePalette* palette = renderer_ ? renderer_->Palette() : nullptr;
        if (MapEditor::AllowsRotation(MapEditor::TemplateOf(palette, selectedEntry))) {
            if (gui::Button(next(84), fmt::format("\u21BB {}", paintRotation * 90)))
                paintRotation = (paintRotation + 1) % 4;
        } else {
            // A plain box with the text centred on its height, like the button it stands for.
            const gui::Rect r = next(84);
            gui::Box(r);
            gui::Label({r.x + 8, r.y + 4, r.width - 8, 22}, "no turning");
        }
    };
    auto brush = [&] {
        const gui::Rect label = next(70);
        gui::Label({label.x, label.y + 3, label.width, 22}, fmt::format("Brush {}", brushSize));
        if (gui::Button(next(26), "-")) brushSize = std::max(1, brushSize - 1);
        if (gui::Button(next(26), "+")) brushSize = std::min(kMaxBrush, brushSize + 1);
        x += 6;
    };
    auto mirrors = [&] {
        if (gui::Button(next(96), Marked(mirror.x, "Mirror X"))) mirror.x = !mirror.x;
        if (gui::Button(next(96), Marked(mirror.z, "Mirror Z"))) mirror.z = !mirror.z;
    };
    auto hint = [&](const std::string& text) { gui::Label({x, y + 3, right - x, 22}, Fit(text, right - x)); };
    switch (tool) {
        case Tool::Paint:
            rotation();
            x += 6;
            brush();
            mirrors();
            break;
        case Tool::Erase:
            brush();
            mirrors();
            break;
        case Tool::Box:
        case Tool::Line:
            if (gui::Button(next(84), shapeErases ? "Erases" : "Fills")) shapeErases = !shapeErases;
            x += 6;
            if (!shapeErases) {
                rotation();
                x += 6;
            }
            mirrors();
            break;
        case Tool::Fill:
            hint(fmt::format("Click a block: its connected blocks of its entry in its layer become {}.",
                             EntryName(selectedEntry)));
            break;
        case Tool::Select:
            if (gui::Button(next(64), "Copy")) CopySelection();
            if (gui::Button(next(64), "Paste")) StartPlacing(Placing::Paste);
            if (gui::Button(next(64), "Move")) StartPlacing(Placing::Move);
            if (gui::Button(next(64), "Turn \u00BC")) TurnSelection();
            if (gui::Button(next(64), "Delete")) DeleteSelection();
            if (gui::Button(next(64), "Drop")) DropSelection();
            break;
        case Tool::Pick:
            hint("Click a block to paint with its entry.");
            break;
        case Tool::Turn:
            hint("Click a block to turn it a quarter.");
            break;
    }
}

void Studio::DrawBottomRow(float y) {
    float x = kLeft;
    auto next = [&x, y](float width) {
        const gui::Rect r{x, y, width, 30};
        x += width + 6;
        return r;
    };
    if (gui::Button(next(64), "Undo") && editor_) editor_->Undo();
    if (gui::Button(next(64), "Redo") && editor_) editor_->Redo();
    x += 12;
    // Where the platform has a file picker (a page); files dropped on the window open anywhere.
    if (host_.pickMap) {
        if (gui::Button(next(80), "Open\u2026")) host_.pickMap();
        x += 12;
    }
    if (gui::Button(next(100), "Save .json")) Save(false);
    if (gui::Button(next(100), "Save .vmap")) Save(true);
    if (gui::Button(next(100), "Export .glb")) ExportGlb();
    x += 12;
    if (renderer_) {
        const bool develop = renderer_->Mode() == VimbleRendererMode::Develop;
        if (gui::Button(next(120), develop ? "Mode: Develop" : "Mode: Release")) {
            renderer_->SetMode(develop ? VimbleRendererMode::Release : VimbleRendererMode::Develop);
            renderer_->ReloadAll(true);
        }
    }
    x += 12;
    if (gui::Button(next(30), "?")) helpShown = !helpShown;
}

void Studio::DrawStatus(float width, float height) {
    // What is under the pointer (or what a drag spans), then the last message, on a backing so that
    // they read over the map.
    std::string line;
    if (map_)
        line = fmt::format("{} blocks, painting into layer {}{}.", map_->GetBlockCount(), currentLayer,
                           Unsaved() ? ", unsaved edits" : "");
    if (dragStart_ && hover_) {
        const CellBox spans = tool == Tool::Select ? SelectionBox(*hover_) : DragRegion(*hover_).Bounds();
        const Vector3Int s = spans.size();
        line += fmt::format("   {} from ({}, {}, {}): {} x {} x {}.", ToolName(tool), spans.lo.x, spans.lo.y,
                            spans.lo.z, s.x, s.y, s.z);
    } else if (hover_) {
        const Vector3Int c = hover_->cell;
        if (hover_->block.found())
            line += fmt::format("   ({}, {}, {}): {}, layer {}, turned {}.", c.x, c.y, c.z,
                                EntryName(hover_->block.block->Index()), hover_->block.layerIndex,
                                hover_->block.block->RotZ() * 90);
        else
            line += fmt::format("   Ground at ({}, {}).", c.x, c.z);
    }
    const float boxWidth = width - kRightWidth - 12 - (kLeft - 6);
    gui::Box({kLeft - 6, height - kStatusTop, boxWidth, kStatusHeight});
    const float lineWidth = boxWidth - 12;
    gui::Label({kLeft, height - kStatusTop + 4, lineWidth, 22}, Fit(line, lineWidth));
    gui::Label({kLeft, height - kStatusTop + 28, lineWidth, 22}, Fit(status_, lineWidth));
}

void Studio::DrawTooltip() {
    if (tooltip_.empty()) return;
    const float width = gui::DrawSurface::Current().MeasureText(tooltip_, gui::kFontSize).x + 20;
    const float left = kToolsLeft + 6, height = static_cast<float>(engine::Screen::height()) / guiScale_;
    const float x = std::max(left, tooltipAt_.x - width - 6);
    // Below the toolbar and above the status lines, beside the row it explains.
    const float y = std::clamp(tooltipAt_.y - 3, kToolsTop + kToolsHeight + 6, height - kStatusTop - 34);
    const float room = tooltipAt_.x - 6 - x;
    gui::Box({x, y, room, 28});
    gui::Label({x + 10, y + 3, room - 14, 22}, Fit(tooltip_, room - 14));
}

void Studio::DrawHelp(float width, float height) {
    // In the middle, between the columns, under the toolbar and over the status lines.
    const auto& lines = KeyHelp();
    const float left = kToolsLeft, right = width - kRightWidth - 12;
    const float boxWidth = right - left, boxHeight = kListHead + 22 * static_cast<float>(lines.size()) + 8;
    const float top =
        std::max(kToolsTop + kToolsHeight + 6,
                 kToolsTop + kToolsHeight + 6 +
                     (height - kStatusTop - 6 - (kToolsTop + kToolsHeight + 6) - boxHeight) / 2);
    gui::Box({left, top, boxWidth, boxHeight}, "Keys (? or Esc closes)");
    float y = top + kListHead - 6;
    const float keyWidth = 150, textWidth = boxWidth - keyWidth - 30;
    for (const auto& [key, what] : lines) {
        gui::Label({left + 12, y, keyWidth, 22}, Fit(key, keyWidth));
        gui::Label({left + 18 + keyWidth, y, textWidth, 22}, Fit(what, textWidth));
        y += 22;
    }
}

void Studio::OnGui() {
    // Everything below is in GUI units: the screen divided by the scale that fits the layout in.
    const float screenWidth = static_cast<float>(engine::Screen::width());
    const float screenHeight = static_cast<float>(engine::Screen::height());
    guiScale_ = std::clamp(std::min(screenWidth / kDesignWidth, screenHeight / kDesignHeight), 0.1f, 1.0f);
    const float width = screenWidth / guiScale_, height = screenHeight / guiScale_;
    const engine::Matrix4x4 screen = gui::GetMatrix();
    gui::SetMatrix(screen * gui::ScaleMatrix(guiScale_));
    tooltip_.clear();

    // Left: the demo's build-up buttons, its bars of the main settings, then every setting.
    if (auto* buttons = buttonsPanel_.Get()) buttons->OnGui();
    gui::Box({kLeft - 6, kBarsTop + 6, kLeftWidth,
              kSettingsTop - kBarsTop +
                  SettingsPanel::ROW_HEIGHT * static_cast<float>(SettingsPanel::RowCount()) + 44},
             "");
    if (auto* bars = barsPanel_.Get()) {
        // Moved down under the buttons and widened (the text keeps its size), so that the longest
        // label fits in front of its bar.
        const engine::Matrix4x4 saved = gui::GetMatrix();
        engine::Matrix4x4 moved(1.0f);
        moved[0][0] = kBarsWidening;
        moved[3][1] = kBarsTop;
        gui::SetMatrix(saved * moved);
        bars->OnGui();
        gui::SetMatrix(saved);
    }
    float bottom = kSettingsTop;
    if (generator_) SettingsPanel::Draw(*generator_, kLeft, kSettingsTop, &bottom);
    if (gui::Button({kLeft, bottom + 6, 135, 28}, "Generate")) Generate();
    if (gui::Button({kLeft + 141, bottom + 6, 135, 28}, "New seed") && generator_) {
        generator_->CalculateSeed();
        Generate();
    }

    // Top, between the columns: the tools, and under them the chosen tool's options.
    const float toolsRight = width - kRightWidth - 12;
    gui::Box({kToolsLeft, kToolsTop, toolsRight - kToolsLeft, kToolsHeight});
    DrawToolBar(kToolsLeft + 6, kToolsTop + 6, toolsRight - kToolsLeft - 12);
    DrawToolOptions(kToolsLeft + 6, kToolsTop + 12 + kToolRow, toolsRight - kToolsLeft - 12);

    // Right: the palette, then the layers, down to the bottom of the window. When both lists do not
    // fit, the layers keep a third of the rows (at least two) and both scroll.
    const float right = width - kRightWidth;
    const VimblePalette* palette = renderer_ ? renderer_->Palette() : nullptr;
    const int entries = palette ? palette->Count() : 0, layers = map_ ? map_->LayerCount() : 0;
    const int room =
        std::max(2, static_cast<int>((height - 12 - 6 - 2 * kListHead - kListGap - kAddLayerRow) / kRow));
    paletteRows_ = entries;
    layerRows_ = layers;
    if (entries + layers > room) {
        layerRows_ = std::min(layers, std::max(2, room / 3));
        paletteRows_ = std::min(entries, std::max(1, room - layerRows_));
        layerRows_ = std::min(layers, std::max(1, room - paletteRows_));
    }
    const float paletteHeight = DrawPalette(right, 12, paletteRows_);
    DrawLayers(right, 12 + paletteHeight + kListGap, layerRows_);

    // Bottom: the status lines, then the history, saving and the mode.
    DrawStatus(width, height);
    DrawBottomRow(height - 44);
    if (helpShown) DrawHelp(width, height);
    DrawTooltip();
    gui::SetMatrix(screen);
    // After this frame's tools and buttons: what they changed is kept before the next frame.
    KeepSessionUpToDate();
}

}  // namespace vimble::studio
