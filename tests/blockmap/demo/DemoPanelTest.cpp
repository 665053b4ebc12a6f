/*
 * Checks the demo components by ticking an engine and reading back what they drew, logged or
 * switched on and off. The panel tests run frames and compare the items in GuiFrame::Current(),
 * with clicks fed through the input system. The animator tests watch activeSelf() on blocks, and
 * the block test captures the log while a renderer and a generator load the same map. Screen and
 * input state are global, so the fixture sets them before a test and puts them back after it.
 */
#include <gtest/gtest.h>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/demo/Registration.h"
#include "blockmap/demo/VAnimatorExample.h"
#include "blockmap/demo/VBlockExample.h"
#include "blockmap/demo/VimbleTestGUI_Animator.h"
#include "blockmap/demo/VimbleTestGUI_Generator.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiFrame.h"
#include "engine/gui/GuiPass.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"

using namespace VimbleMapEditor;
using namespace VimbleMapEditor::Test;
using engine::gui::GuiFrame;
using engine::gui::GuiItem;
using engine::gui::Rect;

namespace {

const std::string B = "\u25A0", W = "\u25A1";

// The bar is 12 squares long whatever the argument: 0 or less gives no black squares, 12 or more
// gives only black ones, and Squares(3) is three black, then nine white.
std::string Squares(int black) {
    std::string s;
    for (int i = 0; i < 12; ++i)
        s += i < black ? B : W;
    return s;
}

class DemoPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Screen::SetSize(800, 600);
        engine::Input::Reset();
        RegisterVimbleDemoTypes();
    }
    void TearDown() override {
        engine::Input::Reset();
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
    }
    // Input is fed between BeginFrame() and Tick(), so that the components run by this tick see
    // it.
    void Frame(const std::function<void()>& feed = {}) {
        engine::Input::BeginFrame();
        if (feed) feed();
        engine.Tick(1.0f / 60);
    }
    // Converts a point measured down from the top, as GUI rectangles are, to input coordinates
    // measured up from the bottom: y = 40 becomes 600 - 1 - 40 = 559. The 600 must match the
    // height given in SetUp().
    static engine::Vector2 At(float x, float y) { return {x, 600 - 1 - y}; }
    // Press and release go in separate frames, so a click advances the engine by two ticks.
    void Click(float x, float y) {
        Frame([&] { engine::Input::FeedMouseButton(0, true, At(x, y)); });
        Frame([&] { engine::Input::FeedMouseButton(0, false, At(x, y)); });
    }
    static const std::vector<GuiItem>& Items() { return GuiFrame::Current().items(); }

    engine::Engine engine;
    // Takes the engine in its constructor, so it has to be declared after it; it is then also
    // destroyed first.
    engine::gui::GuiPass pass{engine};
};

struct Row {
    std::string label;
    float y;  // in GUI units, before the scale
    std::string bar;
};

}  // namespace

TEST_F(DemoPanelTest, GeneratorPanelShowsTheChosenRowsAsBars) {
    struct Case {
        const char* name;
        // The second argument is the panel. The expected rows run from top to bottom without the
        // hidden ones, because the rows that remain close up the gap.
        std::function<void(Core::VimbleGenerator&, VimbleTestGUI_Generator&)> set;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"defaults",
         [](auto&, auto&) {},
         {{"Iteration", 12, Squares(4)}, {"Iteration Radius", 34, Squares(4)}}},
        {"a radius of 3.9 is truncated",
         [](auto& g, auto&) { g.SetGround_IterationRadius(3.9f); },
         {{"Iteration", 12, Squares(4)}, {"Iteration Radius", 34, Squares(3)}}},
        {"heights past the bar are clamped",
         [](auto& g, auto& p) {
             p.ShowIteration = p.ShowIterationRadius = false;
             p.ShowGroundHeightMin = p.ShowGroundHeightMax = true;
             g.SetGround_MinHeight(-4);
             g.SetGround_MaxHeight(20);
         },
         {{"Ground Height Min", 12, Squares(0)}, {"Ground Height Max", 34, Squares(12)}}},
        {"water alone",
         [](auto& g, auto& p) {
             p.ShowIteration = p.ShowIterationRadius = false;
             p.ShowWaterHeight = true;
             g.SetWater_Height(5);
         },
         {{"Water Height", 12, Squares(5)}}},
        {"water after the radius",
         [](auto&, auto& p) {
             p.ShowIteration = false;
             p.ShowWaterHeight = true;
         },
         {{"Iteration Radius", 12, Squares(4)}, {"Water Height", 34, Squares(1)}}},
        {"every row, at scale 1",
         [](auto& g, auto& p) {
             p.GUIScale = 1;
             p.ShowGroundHeightMin = p.ShowGroundHeightMax = p.ShowWaterHeight = true;
             g.SetGround_Iteration(16);  // the generator clamps to 16, the bar to 12
         },
         {{"Iteration", 12, Squares(12)},
          {"Iteration Radius", 34, Squares(4)},
          {"Ground Height Min", 56, Squares(0)},
          {"Ground Height Max", 78, Squares(8)},
          {"Water Height", 100, Squares(1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine per case keeps objects and settings from carrying over. This engine, not
        // the fixture's, is the one ticked. The p below is the GUI pass, while p in the case
        // lambdas is the panel.
        engine::Engine e;
        engine::gui::GuiPass p(e);
        engine::SceneObject* o = e.scene().CreateObject("Demo");
        auto* generator = o->AddComponent<Core::VimbleGenerator>();
        auto* panel = o->AddComponent<VimbleTestGUI_Generator>();
        // Reset() is called by hand and picks up the generator on the same object, so the
        // generator has to be added first.
        panel->Reset();
        ASSERT_EQ(panel->Generator.Get(), generator);
        c.set(*generator, *panel);
        e.Tick(1.0f / 60);
        const auto& items = Items();
        // Each row draws a label and then a bar, hence items 2i and 2i + 1 below. This is an
        // ASSERT because the loop indexes by that count.
        ASSERT_EQ(items.size(), 2 * c.rows.size());
        const float s = panel->GUIScale;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const GuiItem& label = items[2 * i];
            const GuiItem& bar = items[2 * i + 1];
            EXPECT_EQ(label.text, c.rows[i].label);
            EXPECT_EQ(label.rect, (Rect{12 * s, c.rows[i].y * s, 120 * s, 22 * s}));
            EXPECT_EQ(bar.text, c.rows[i].bar);
            EXPECT_EQ(bar.rect, (Rect{132 * s, c.rows[i].y * s, 120 * s, 22 * s}));
        }
        EXPECT_EQ(engine::gui::GetMatrix(), engine::Matrix4x4(1.0f));  // the panel put back what it found
    }
}

TEST_F(DemoPanelTest, GeneratorPanelWithoutAGeneratorDrawsNothingAndRunsWhileEditing) {
    engine::SceneObject* o = engine.scene().CreateObject("Demo");
    auto* panel = o->AddComponent<VimbleTestGUI_Generator>();
    panel->Reset();
    EXPECT_EQ(panel->Generator.Get(), nullptr);
    Frame();
    EXPECT_TRUE(Items().empty());

    EXPECT_TRUE(engine::TypeRegistry::Get().FindComponent("VimbleTestGUI_Generator")->executeInEditMode);
    EXPECT_FALSE(engine::TypeRegistry::Get().FindComponent("VimbleTestGUI_Animator")->executeInEditMode);
    engine.scene().editMode = true;
    // Assigned directly, as Reset() ran while there was no generator to find.
    panel->Generator = o->AddComponent<Core::VimbleGenerator>();
    o->AddComponent<VimbleTestGUI_Animator>();
    Frame();
    ASSERT_EQ(Items().size(), 4u);  // the generator rows; the animator buttons do not run while editing
    EXPECT_EQ(Items()[0].text, "Iteration");
}

TEST_F(DemoPanelTest, AnimatorButtonsPlayTheAnimatorOnTheirObject) {
    engine::SceneObject* map = engine.scene().CreateObject("Map");
    auto* animator = map->AddComponent<VAnimatorExample>();
    // The example plays on start by default, which would make IsPlaying() true without a click.
    animator->SetPlayOnStart(false);
    map->AddComponent<VimbleTestGUI_Animator>();
    engine::SceneObject* layer = engine.scene().CreateObject("Layer", &map->transform());
    engine.scene().CreateObject("B0", &layer->transform());
    engine::Transform& block = engine.scene().CreateObject("B0", &layer->transform())->transform();
    // Puts this block at the far end along z, so the build-up reaches it last and it is still
    // hidden right after the click.
    block.SetLocalPosition({0, 0, 4});

    Frame();
    EXPECT_EQ(engine::Time::targetFrameRate(), VimbleTestGUI_Animator::TARGET_FRAME_RATE);
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Items()[0].text, "\u25C0");
    EXPECT_EQ(Items()[0].rect, (Rect{12, 12, 128, 64}));
    EXPECT_EQ(Items()[1].text, "\u25B6");
    EXPECT_EQ(Items()[1].rect, (Rect{146, 12, 128, 64}));

    // x = 200 falls in the second button, which spans 146 to 274; x = 50 further down falls in the
    // first, 12 to 140.
    Click(200, 40);  // ▶
    EXPECT_TRUE(animator->IsPlaying());
    EXPECT_FALSE(block.object().activeSelf());  // the far block, hidden by the first pass
    // 80 frames of 1/60 s make about 1.33 s, enough for the default duration of 1 s, and the cap
    // keeps the loop finite.
    for (int i = 0; i < 80 && animator->IsPlaying(); ++i)
        Frame();
    EXPECT_TRUE(block.object().activeSelf());
    Click(50, 40);  // ◀: the take-down starts by showing every block
    EXPECT_TRUE(animator->IsPlaying());
}

TEST_F(DemoPanelTest, AnimatorButtonsWithoutAnAnimatorDoNothing) {
    engine::SceneObject* o = engine.scene().CreateObject("Panel");
    o->AddComponent<VimbleTestGUI_Animator>();
    // The animator sits on another object. Both buttons are still drawn and clicked, yet it must
    // stay idle, since the panel drives only an animator on its own object.
    engine::SceneObject* elsewhere = engine.scene().CreateObject("Map");
    auto* animator = elsewhere->AddComponent<Core::VimbleAnimator>();
    animator->SetPlayOnStart(false);
    Frame();
    Click(50, 40);
    Click(200, 40);
    EXPECT_FALSE(animator->PlayingSequence());
    EXPECT_EQ(Items().size(), 2u);
}

// Along z: the block at the near end first, the far one once progress passes 1.
TEST_F(DemoPanelTest, ExampleAnimatorBuildsUpAlongZ) {
    engine::SceneObject* map = engine.scene().CreateObject("Map");
    auto* animator = map->AddComponent<VAnimatorExample>();
    EXPECT_FLOAT_EQ(animator->Duration(), 1);
    EXPECT_TRUE(animator->PlayOnStart());
    engine::SceneObject* layer = engine.scene().CreateObject("Layer", &map->transform());
    std::vector<engine::Transform*> blocks;
    // The positions are (4, 0, 0), (2, 0, 2) and (0, 0, 4), so a build-up ordered by rising x
    // would show the last block first and fail the checks below.
    for (float z : {0.0f, 2.0f, 4.0f}) {
        blocks.push_back(&engine.scene().CreateObject("B0", &layer->transform())->transform());
        blocks.back()->SetLocalPosition({4 - z, 0, z});  // x runs the other way: only z counts
    }
    engine.Tick(0.1f);  // plays on start; the first pass hides all, this frame's pass shows z 0
    EXPECT_TRUE(blocks[0]->object().activeSelf());
    EXPECT_FALSE(blocks[1]->object().activeSelf());
    engine.TickFrames(5, 0.1f);  // progress 0.59
    EXPECT_TRUE(blocks[1]->object().activeSelf());
    EXPECT_FALSE(blocks[2]->object().activeSelf());
    // Twelve ticks of 0.1 s make 1.2 s in all, past the duration of 1 s, so the animation has
    // ended with the last block shown.
    engine.TickFrames(6, 0.1f);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_TRUE(blocks[2]->object().activeSelf());
}

// Loaded by the renderer it says where; loaded by the generator's loader (no renderer) it says nothing.
// It stays on its block and keeps the base's label and turning.
TEST_F(DemoPanelTest, ExampleBlockLogsWhoLoadedItAndWhere) {
    engine::Scene templates(nullptr, "Templates");
    engine::SceneObject* example = templates.CreateObject("Example");
    example->AddComponent<VBlockExample>();
    Core::VimblePalette palette;
    palette.AddItem(example);
    Core::VimbleMap map;
    auto& layer = map.AddLayer("L");
    for (Core::Vector3Int p : {Core::Vector3Int(1, 2, 3), Core::Vector3Int(-4, 0, 7)}) {
        auto b = std::make_unique<Core::VimbleBlock>();
        b->SetPosition(p);
        layer.Blocks.push_back(std::move(b));
    }

    engine::SceneObject* root = engine.scene().CreateObject("Demo Map");
    auto* renderer = root->AddComponent<Core::VimbleRenderer>();
    renderer->SetMap(&map);
    renderer->SetPalette(&palette);
    {
        // The capture ends with this scope, before the one for the generator is opened, so the two
        // loads are judged apart.
        engine::LogCapture log;
        renderer->ReloadAll(true);
        EXPECT_EQ(log.Count("[VBlockExample] Loaded by Demo Map At Position: (1, 2, 3)"), 1);
        EXPECT_EQ(log.Count("[VBlockExample] Loaded by Demo Map At Position: (-4, 0, 7)"), 1);
        EXPECT_EQ(log.Lines().size(), 2u);
    }
    EXPECT_NE(renderer->GetBlockTF(0, 0)->object().Find<VBlockExample>(), nullptr);
    EXPECT_EQ(renderer->GetBlockTF(0, 0)->object().name(), "V0");
    // Built without a scene object, so the label and the turning must not depend on one.
    const VBlockExample probe;
    EXPECT_EQ(probe.GetPaletteLabel(), "V");
    EXPECT_TRUE(probe.AllowRotate());

    engine::SceneObject* generated = engine.scene().CreateObject("Generator");
    auto* generator = generated->AddComponent<Core::VimbleGenerator>();
    generator->SetPalette(&palette);
    generator->CalculateSeed();
    // Opened after the seed is computed, so that only lines logged from Load() on are counted.
    engine::LogCapture log;
    generator->Load(&map);
    // Shows that Load() did build something; without this the empty log would prove little.
    EXPECT_EQ(generated->transform().childCount(), 1);
    EXPECT_TRUE(log.Lines().empty());
}
