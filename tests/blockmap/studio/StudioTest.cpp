// The studio as a person uses it, driven by pointer events: on the headless GUI for the panels, and in
// an offscreen window for the whole session (generate, paint three blocks, undo one, save), with
// pictures mid build-up and while editing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "GridPicker.h"
#include "MapEditor.h"
#include "Studio.h"
#include "StudioScene.h"
#include "apps/vimble/GeneratorSettingsFile.h"
#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/demo/VimbleTestGUI_Animator.h"
#include "blockmap/scene/animators/JuicyAnimator.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "blockmap/scene/special/AdaptiveBlock.h"
#include "blockmap/scene/special/LayerFixingBlock.h"
#include "blockmap/scene/special/RandomBlock.h"
#include "blockmap/scene/special/VBlock.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gui/DrawSurface.h"
#include "engine/gui/GuiFrame.h"
#include "engine/gui/GuiPass.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/RunWindowed.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/OrbitCamera.h"
#include "engine/render/gl/Screenshot.h"
#include "tests/blockmap/studio/StudioTestSupport.h"
#include "tests/engine/render/GlTestSupport.h"

using namespace VimbleMapEditor::Core;
using engine::Vector2;
using engine::Vector3;
using vimble::studio::Studio;

using namespace studio_test;

// The panels, headless: each palette entry with its special-block label, no turning offered where the
// entry's special block forbids it, and a block of such an entry left unturned.
TEST(StudioPanels, PaletteLabelsAndTurningFollowTheSpecialBlocks) {
    Session s(Scratch("panels.json"));
    engine::gui::GuiPass pass(s.engine);
    s.engine.Tick(1.0f / 60);

    const VimblePalette& palette = *s.renderer().Palette();
    int fixedEntry = -1;
    for (int i = 0; i < palette.Count(); ++i) {
        const engine::gui::GuiItem* button = Item(std::to_string(i) + " " + palette[i]->name());
        ASSERT_NE(button, nullptr) << "entry " << i;
        const std::vector<VBlock*> specials = palette[i]->FindAll<VBlock>();
        // The label sits right of the entry's button, on its row.
        const engine::gui::GuiItem* label = nullptr;
        for (const auto& item : engine::gui::GuiFrame::Current().items())
            if (item.kind == engine::gui::GuiItem::Kind::Label && item.rect.y == button->rect.y &&
                item.rect.x > button->rect.x)
                label = &item;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, specials.empty() ? "" : specials.front()->GetPaletteLabel())
            << palette[i]->name();
        for (const VBlock* v : specials)
            if (!v->AllowRotate()) fixedEntry = i;
    }
    ASSERT_GE(fixedEntry, 0) << "the default palette has an entry that must not turn";

    s.studio->selectedEntry = 0;
    s.engine.Tick(1.0f / 60);
    EXPECT_NE(Item("\u21BB", true), nullptr);
    EXPECT_EQ(Item("no turning"), nullptr);
    s.studio->selectedEntry = fixedEntry;
    s.engine.Tick(1.0f / 60);
    EXPECT_EQ(Item("\u21BB", true), nullptr);
    ASSERT_NE(Item("no turning"), nullptr);

    // A block of that entry in the map stays as it is under the Turn tool.
    const BlockLocation at = [&] {
        for (int l = 0; l < s.studio->map()->LayerCount(); ++l)
            for (int j = 0; j < (*s.studio->map())[l]->BlockCount(); ++j)
                if ((*s.studio->map())[l]->Blocks[static_cast<size_t>(j)]->Index() == fixedEntry)
                    return BlockLocation{l, j, (*s.studio->map())[l]->Blocks[static_cast<size_t>(j)].get()};
        return BlockLocation{};
    }();
    ASSERT_TRUE(at.found());
    const int rot = at.block->RotZ();
    EXPECT_FALSE(s.studio->editor()->Turn(at));
    EXPECT_EQ(at.block->RotZ(), rot);
}

// Whatever the window and however long the lists: every GUI item stays on the screen, no two buttons
// or labels overlap, and none crosses the edge of a box; text fits its rectangle. Lists that do not fit
// scroll with ▼ and the wheel, and the wheel over them leaves the view's zoom alone.
TEST(StudioPanels, LayoutFitsTheWindowAndLongListsScroll) {
    struct Case {
        int width, height, paletteCopies, extraLayers;
    };
    const Case cases[] = {
        {1280, 720, 1, 0}, {640, 480, 1, 0},   {800, 520, 1, 0},   {1920, 1080, 1, 0},
        {1280, 720, 3, 0}, {1024, 600, 3, 12}, {1280, 720, 1, 30},
    };
    using engine::gui::GuiItem;
    using engine::gui::Rect;
    auto overlap = [](const Rect& a, const Rect& b) {
        return std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x) > 0.5f &&
               std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y) > 0.5f;
    };
    auto inside = [](const Rect& a, const Rect& box) {
        return a.x >= box.x - 0.5f && a.y >= box.y - 0.5f && a.xMax() <= box.xMax() + 0.5f &&
               a.yMax() <= box.yMax() + 0.5f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", palette x" +
                     std::to_string(c.paletteCopies) + ", " + std::to_string(c.extraLayers) + " more layers");
        engine::Time::SetTargetFrameRate(-1);
        Session s(Scratch("layout.json"), c.paletteCopies, c.width, c.height);
        engine::gui::GuiPass pass(s.engine);
        for (int i = 0; i < c.extraLayers; ++i) {
            s.studio->editor()->AddLayer();
            // The first with a name longer than its button: cut to fit.
            (*s.studio->map())[s.studio->map()->LayerCount() - 1]->LayerName =
                i == 0 ? "A layer whose name is far longer than any button" : "Extra " + std::to_string(i);
        }
        s.engine.Tick(1.0f / 60);
        // The studio draws the build-up buttons' panel itself, and starts it too.
        EXPECT_EQ(engine::Time::targetFrameRate(),
                  VimbleMapEditor::Test::VimbleTestGUI_Animator::TARGET_FRAME_RATE);
        const Rect screen{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
        auto checkLayout = [&](const std::string& what) {
            SCOPED_TRACE(what);
            const auto& items = engine::gui::GuiFrame::Current().items();
            ASSERT_FALSE(items.empty());
            for (size_t i = 0; i < items.size(); ++i) {
                const GuiItem& a = items[i];
                EXPECT_TRUE(inside(a.rect, screen)) << "\"" << a.text << "\" leaves the screen";
                if (a.kind != GuiItem::Kind::Box) {
                    const float textWidth =
                        engine::gui::DrawSurface::Current().MeasureText(a.text, a.fontSize).x;
                    EXPECT_LE(textWidth, a.rect.width + 0.5f)
                        << "\"" << a.text << "\" is wider than its place";
                }
                for (size_t j = i + 1; j < items.size(); ++j) {
                    const GuiItem& b = items[j];
                    if (!overlap(a.rect, b.rect)) continue;
                    const bool aBox = a.kind == GuiItem::Kind::Box, bBox = b.kind == GuiItem::Kind::Box;
                    if (aBox && bBox)
                        ADD_FAILURE() << "boxes \"" << a.text << "\" and \"" << b.text << "\" overlap";
                    else if (aBox || bBox)
                        EXPECT_TRUE(aBox ? inside(b.rect, a.rect) : inside(a.rect, b.rect))
                            << "\"" << (aBox ? b.text : a.text) << "\" crosses the edge of a box";
                    else
                        ADD_FAILURE() << "\"" << a.text << "\" and \"" << b.text << "\" overlap";
                }
            }
        };
        checkLayout("as it opens");
        // Each tool has its own row of options under the tools; the help overlay sits between the
        // columns.
        for (int t = 0; t < Studio::kToolCount; ++t) {
            s.studio->tool = static_cast<Studio::Tool>(t);
            s.engine.Tick(1.0f / 60);
            checkLayout(std::string("with the tool ") + Studio::ToolName(s.studio->tool));
        }
        s.studio->tool = Studio::Tool::Paint;
        s.studio->helpShown = true;
        s.engine.Tick(1.0f / 60);
        checkLayout("with the help shown");
        ASSERT_NE(Item("Keys (? or Esc closes)"), nullptr);
        s.studio->helpShown = false;

        // The last palette entry and the last layer are reached, by ▼ for the one and the wheel for the
        // other; the wheel over a list does not zoom.
        const VimblePalette& palette = *s.renderer().Palette();
        const std::string lastEntry =
            std::to_string(palette.Count() - 1) + " " + palette[palette.Count() - 1]->name();
        const int lastLayer = s.studio->map()->LayerCount() - 1;
        const std::string lastLayerName = (*s.studio->map())[lastLayer]->LayerName + " (";
        auto shown = [&](const std::string& text) {
            engine::Input::BeginFrame();  // the last frame's presses are over
            s.engine.Tick(1.0f / 60);
            return Item(text, true) != nullptr;
        };
        const bool paletteFits = shown(lastEntry);
        EXPECT_EQ(paletteFits, c.paletteCopies == 1);
        // Presses the first button of the last frame with `text`, in the next frame.
        auto press = [&](const char* text) {
            const engine::gui::GuiItem* button = Item(text);
            if (!button) return false;
            const Vector2 p = ToInput(button->rect.center());
            s.driver->step = [&, p](int) {
                engine::Input::FeedMouseButton(0, true, p);
                engine::Input::FeedMouseButton(0, false, p);
                s.driver->step = nullptr;
            };
            return true;
        };
        for (int n = 0; n < palette.Count() && !shown(lastEntry); ++n)
            ASSERT_TRUE(press("\u25BC"));
        EXPECT_TRUE(shown(lastEntry));
        if (!paletteFits) {  // past either end: the list stays where it is
            ASSERT_TRUE(press("\u25BC"));
            EXPECT_TRUE(shown(lastEntry));
            s.studio->paletteTop = 0;
            ASSERT_TRUE(shown("0 " + palette[0]->name()));
            ASSERT_TRUE(press("\u25B2"));
            EXPECT_TRUE(shown("0 " + palette[0]->name()));
            EXPECT_EQ(s.studio->paletteTop, 0);
        }

        if (c.extraLayers > 0) {
            s.studio->layerTop = 0;
            ASSERT_FALSE(shown(lastLayerName));
            const engine::gui::GuiItem* firstLayer = Item("\u25CF Ground (", true);
            ASSERT_NE(firstLayer, nullptr);
            const Vector2 over = ToInput(firstLayer->rect.center());
            const float distance =
                s.studio->object().scene().FindComponent<engine::render::OrbitCamera>()->view.distance;
            for (int notch = 0; notch <= lastLayer && !shown(lastLayerName); ++notch) {
                s.driver->step = [&, over](int) {
                    engine::Input::FeedMouseMove(over);
                    engine::Input::FeedMouseWheel({0, -1});
                    s.driver->step = nullptr;
                };
            }
            EXPECT_TRUE(shown(lastLayerName));
            EXPECT_EQ(s.studio->object().scene().FindComponent<engine::render::OrbitCamera>()->view.distance,
                      distance);
        }
    }
}

TEST(StudioPanels, LayersAreAddedHiddenAndUndone) {
    Session s(Scratch("layers.json"));
    engine::gui::GuiPass pass(s.engine);
    auto click = [&](const std::string& text) {
        s.engine.Tick(1.0f / 60);
        const engine::gui::GuiItem* item = Item(text);
        ASSERT_NE(item, nullptr) << text;
        const Vector2 p = ToInput(item->rect.center());
        s.driver->step = [&, p](int) {
            engine::Input::FeedMouseButton(0, true, p);
            engine::Input::FeedMouseButton(0, false, p);
            s.driver->step = nullptr;
        };
        engine::Input::BeginFrame();
        s.engine.Tick(1.0f / 60);
        engine::Input::BeginFrame();
    };
    const int layers = s.studio->map()->LayerCount();
    click("Add layer");
    ASSERT_EQ(s.studio->map()->LayerCount(), layers + 1);
    EXPECT_EQ((*s.studio->map())[layers]->LayerName, "New Layer");
    EXPECT_EQ(s.studio->currentLayer, layers);
    click("Hide");  // the first layer's
    EXPECT_FALSE((*s.studio->map())[0]->Visible);
    EXPECT_FALSE(s.renderer().GetLayerTF(0)->object().activeSelf());
    click("Undo");
    EXPECT_TRUE((*s.studio->map())[0]->Visible);
    click("Undo");
    EXPECT_EQ(s.studio->map()->LayerCount(), layers);
    click("Redo");
    EXPECT_EQ(s.studio->map()->LayerCount(), layers + 1);
}

// The whole session in a window: the picture mid build-up, a new map, three blocks painted where the
// pointer is, one undone, the map saved; the file holds the two blocks.
TEST(StudioSession, GeneratePaintThreeUndoOneSave) {
    testing_support::UseOffscreenVideo();
    const std::filesystem::path saved = Scratch("session.json");
    std::filesystem::remove(saved);
    Session s(saved);

    const std::filesystem::path buildUpShot = Scratch("studio-build-up.png"),
                                editingShot = Scratch("studio-editing.png");
    std::string shotWanted;  // the picture to take at the end of this frame
    std::vector<std::string> problems;
    std::vector<Vector3Int> painted;
    const VimbleMap* firstMap = s.studio->map();
    int blocksBefore = 0, phase = 0, wait = 0;
    Vector2 pending(-1);
    bool pendingUp = false;

    // Pointer presses are given at the start of a frame and released at the start of the next.
    auto press = [&](Vector2 guiOrInput, bool isGui) {
        pending = isGui ? ToInput(guiOrInput) : guiOrInput;
        engine::Input::FeedMouseMove(pending);
        engine::Input::FeedMouseButton(0, true, pending);
        pendingUp = true;
    };
    auto pressItem = [&](const std::string& text) {
        const engine::gui::GuiItem* item = Item(text);
        if (!item) {
            problems.push_back("no button \"" + text + "\"");
            return false;
        }
        press(item->rect.center(), true);
        return true;
    };
    s.driver->step = [&](int frame) {
        if (pendingUp) {
            engine::Input::FeedMouseButton(0, false, pending);
            pendingUp = false;
            return;
        }
        if (wait > 0) {
            --wait;
            return;
        }
        switch (phase) {
            case 0:  // the first map is building up
                if (frame == 24) shotWanted = buildUpShot.string();
                if (!s.animator().IsPlaying()) phase = 1;
                break;
            case 1:
                if (pressItem("Generate")) phase = 2;
                break;
            case 2:
                if (s.studio->map() == firstMap) problems.push_back("Generate made no new map");
                blocksBefore = s.studio->map()->GetBlockCount();
                if (!s.animator().IsPlaying()) phase = 3;
                break;
            case 3:
                if (pressItem("1 " + s.renderer().Palette()->operator[](1)->name())) phase = 4;
                break;
            case 4:
            case 5:
            case 6: {
                if (s.animator().IsPlaying()) break;
                static const int columns[3][2] = {{14, 15}, {16, 15}, {15, 18}};
                const auto [point, cell] = s.Column(columns[phase - 4][0], columns[phase - 4][1]);
                painted.push_back(cell);
                press(point, false);
                ++phase;
                break;
            }
            case 7: {  // the pointer rests over a fourth column while the picture is taken
                const auto [point, cell] = s.Column(17, 17);
                engine::Input::FeedMouseMove(point);
                shotWanted = editingShot.string();
                phase = 8;
                wait = 1;
                break;
            }
            case 8:
                if (pressItem("Undo")) phase = 9;
                break;
            case 9:
                if (pressItem("Save .json")) phase = 10;
                break;
            case 10:  // the window is closed
                engine::platform::Window::PostQuit();
                phase = 11;
                break;
            default:
                break;
        }
    };

    engine::platform::WindowOptions options;
    options.offscreen = true;
    options.width = 1280;
    options.height = 720;
    options.fixedFrameTime = 1.0f / 60;
    options.frames = 900;
    std::unique_ptr<engine::ScopedHook> shots;
    const engine::platform::RunResult result = engine::platform::RunWindowed(
        s.engine, options, [&](engine::platform::Window&, engine::render::Renderer&) {
            // After the GUI is drawn: the whole picture.
            shots = std::make_unique<engine::ScopedHook>(s.engine.guiHooks, [&](engine::Scene&) {
                if (shotWanted.empty()) return;
                std::string error;
                if (!engine::render::Screenshot::Capture(1280, 720).WritePng(shotWanted, &error))
                    problems.push_back(error);
                shotWanted.clear();
            });
        });
    shots.reset();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(phase, 11) << "the session stopped in phase " << phase << " after " << result.framesRun
                         << " frames";
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_NE(painted[0], painted[1]);
    EXPECT_NE(painted[1], painted[2]);

    ASSERT_TRUE(std::filesystem::exists(saved));
    const auto map = VimbleMapFile::Load(saved, s.store);
    EXPECT_EQ(map->GetBlockCount(), blocksBefore + 2);
    auto holds = [&](const Vector3Int& cell) {
        for (const auto& b : (*map)[s.studio->currentLayer]->Blocks)
            if (b->Position() == cell && b->Index() == 1) return true;
        return false;
    };
    EXPECT_TRUE(holds(painted[0]));
    EXPECT_TRUE(holds(painted[1]));
    EXPECT_FALSE(holds(painted[2]));
    EXPECT_TRUE(std::filesystem::exists(buildUpShot));
    EXPECT_TRUE(std::filesystem::exists(editingShot));
    std::printf("pictures: %s %s\n", buildUpShot.c_str(), editingShot.c_str());
}

// Nothing is lost: Generate over unsaved edits asks for a second press; Save writes either stored form.
TEST(StudioPanels, UnsavedEditsAreKeptAndSavedInEitherForm) {
    const std::filesystem::path target = Scratch("forms.json");
    std::filesystem::remove(target);
    std::filesystem::remove(Scratch("forms.vmap"));
    Session s(target);
    VimbleMap* map = s.studio->map();
    // An entry that may turn, so the saved rotation shows.
    int turnable = -1;
    for (int i = s.renderer().Palette()->Count() - 1; i >= 0 && turnable < 0; --i)
        if (vimble::studio::MapEditor::AllowsRotation(
                vimble::studio::MapEditor::TemplateOf(s.renderer().Palette(), i)))
            turnable = i;
    ASSERT_GE(turnable, 0);
    ASSERT_TRUE(s.studio->editor()->Paint(0, {5, 30, 5}, turnable, 1));
    s.studio->Press({-1, -1});  // off the map: nothing
    s.studio->Generate();
    EXPECT_EQ(s.studio->map(), map) << "the edited map was replaced at the first press";
    EXPECT_NE(s.studio->status().find("press Generate again"), std::string::npos) << s.studio->status();

    ASSERT_TRUE(s.studio->Save(false));
    ASSERT_TRUE(s.studio->Save(true));
    EXPECT_EQ(s.studio->SavePath(true), Scratch("forms.vmap"));
    const auto json = VimbleMapFile::Load(target, s.store),
               binary = VimbleMapFile::Load(Scratch("forms.vmap"), s.store);
    EXPECT_EQ(json->GetBlockCount(), map->GetBlockCount());
    EXPECT_EQ(binary->GetBlockCount(), map->GetBlockCount());
    EXPECT_EQ((*binary)[0]->Blocks.back()->Position(), Vector3Int(5, 30, 5));
    EXPECT_EQ((*json)[0]->Blocks.back()->RotZ(), 1);

    s.studio->Generate();  // saved: replaced at once
    EXPECT_NE(s.studio->map(), map);
}

// The two status lines stand on a box of their own, so that they read over the map; the pointer on a
// palette entry with a special-block mark shows what the mark means, on a box beside the list that
// overlaps no other box.
TEST(StudioPanels, StatusLinesHaveABackingAndMarksSayWhatTheyMean) {
    using engine::gui::GuiItem;
    Session s(Scratch("marks.json"));
    engine::gui::GuiPass pass(s.engine);
    s.engine.Tick(1.0f / 60);
    const auto boxAround = [](const GuiItem& item) -> const GuiItem* {
        for (const GuiItem& b : engine::gui::GuiFrame::Current().items())
            if (b.kind == GuiItem::Kind::Box && b.rect.x <= item.rect.x && b.rect.y <= item.rect.y &&
                b.rect.xMax() >= item.rect.xMax() && b.rect.yMax() >= item.rect.yMax())
                return &b;
        return nullptr;
    };
    const GuiItem* status = Item(s.studio->status());
    ASSERT_NE(status, nullptr) << s.studio->status();
    const GuiItem* counts = Item(std::to_string(s.studio->map()->GetBlockCount()) + " blocks", true);
    ASSERT_NE(counts, nullptr);
    const GuiItem* backing = boxAround(*status);
    ASSERT_NE(backing, nullptr) << "the status line stands on nothing";
    EXPECT_EQ(boxAround(*counts), backing);

    const VimblePalette& palette = *s.renderer().Palette();
    int explained = 0;
    for (int i = 0; i < palette.Count(); ++i) {
        SCOPED_TRACE(palette[i]->name());
        const GuiItem* button = Item(std::to_string(i) + " " + palette[i]->name());
        ASSERT_NE(button, nullptr);
        engine::Input::FeedMouseMove(ToInput(button->rect.center()));
        s.engine.Tick(1.0f / 60);
        const std::string mark = vimble::studio::MapEditor::PaletteLabel(palette[i]);
        const GuiItem* tip = nullptr;
        for (const GuiItem& item : engine::gui::GuiFrame::Current().items())
            if (item.kind == GuiItem::Kind::Label && !mark.empty() && item.text.rfind(mark + "  ", 0) == 0)
                tip = &item;
        if (mark.empty()) continue;
        ASSERT_NE(tip, nullptr) << "no meaning shown for \"" << mark << "\"";
        const std::vector<VBlock*> specials = palette[i]->FindAll<VBlock>();
        const char* expected =
            dynamic_cast<const AdaptiveBlock*>(specials.front())      ? "adaptive: takes the variant"
            : dynamic_cast<const RandomBlock*>(specials.front())      ? "random: one of "
            : dynamic_cast<const LayerFixingBlock*>(specials.front()) ? "layer fixing: moves to"
                                                                      : "special block";
        EXPECT_NE(tip->text.find(expected), std::string::npos) << tip->text;
        const GuiItem* tipBox = boxAround(*tip);
        ASSERT_NE(tipBox, nullptr);
        for (const GuiItem& b : engine::gui::GuiFrame::Current().items())
            if (b.kind == GuiItem::Kind::Box && &b != tipBox) {
                EXPECT_FALSE(
                    std::min(b.rect.xMax(), tipBox->rect.xMax()) - std::max(b.rect.x, tipBox->rect.x) >
                        0.5f &&
                    std::min(b.rect.yMax(), tipBox->rect.yMax()) - std::max(b.rect.y, tipBox->rect.y) > 0.5f)
                    << "the meaning's box overlaps \"" << b.text << "\"";
            }
        ++explained;
    }
    EXPECT_EQ(explained, 4) << "the default palette marks two adaptive entries, one random, one layer fixing";
}
