// Screens as content files: buttons bound to operations with their arguments, the errors that name
// the button when a binding cannot work, copies of templates calling their own parts, and pictures.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/content/AssetStore.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Operations.h"
#include "engine/ui/Registration.h"
#include "tests/engine/core/TempFolder.h"

using engine::ContentError;

namespace {

// Records what controls called on it.
class Switchboard : public engine::Component {
  public:
    // Shared by all Switchboards, so calls made on different objects land in one list, in the
    // order they ran. Each entry starts with the name of the object that was reached.
    static inline std::vector<std::string> calls;
    void Ring() { calls.push_back(object().name() + " Ring"); }
    void Go(int n) { calls.push_back(object().name() + " Go " + std::to_string(n)); }
    void Flag(bool b) { calls.push_back(object().name() + " Flag " + (b ? "true" : "false")); }
    void Say(const std::string& s) { calls.push_back(object().name() + " Say " + s); }
    // std::to_string prints a float with six decimals, so 0.5 is recorded as "Level 0.500000".
    void Level(float f) { calls.push_back(object().name() + " Level " + std::to_string(f)); }
};

class UiContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ui::RegisterUiTypes();
        engine::TypeRegistry::Get().RegisterComponent<Switchboard>("Switchboard");
        auto& ops = engine::ui::Operations::Get();
        // The five operations differ in what they take: nothing, an int, a bool, a string and a
        // float. The names given here are the ones bindings use and the ones the "it has:" error
        // lists.
        ops.Add<Switchboard>("Ring", &Switchboard::Ring);
        ops.Add<Switchboard>("Go", &Switchboard::Go);
        ops.Add<Switchboard>("Flag", &Switchboard::Flag);
        ops.Add<Switchboard>("Say", &Switchboard::Say);
        ops.Add<Switchboard>("Level", &Switchboard::Level);
        // The list is static and outlives the fixture, so calls left by an earlier test would
        // otherwise show up in this one.
        Switchboard::calls.clear();
        engine::Application::SetContentFolder(folder.Path());
    }
    void TearDown() override {
        runner.scene().Unload();
        engine::Application::SetContentFolder({});
    }

    // A scene with a switchboard object and one button whose onClick is `calls` (JSON array text).
    static std::string SceneWithButton(const std::string& calls) {
        // `calls` is pasted in unescaped, so it must be a valid JSON array. The ids "board" and
        // "play" are what a binding's target can refer to, and the nesting gives the button the
        // path Screens/Play that errors report.
        return R"({"objects": [
          {"name": "Board", "id": "board", "components": [{"type": "Switchboard"}]},
          {"name": "Screens", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "id": "play", "components": [{"type": "Button", "fields": {"onClick": )" +
               calls + R"(}}]}]}]})";
    }
    // Gives back the message of the refusal, or the marker "(loaded)" when the text was accepted.
    // Only a ContentError is caught; any other exception leaves the helper and fails the test.
    std::string LoadError(const std::string& text) {
        try {
            runner.LoadSceneText(text, "screens.json");
        } catch (const ContentError& e) {
            return e.what();
        }
        return "(loaded)";
    }

    // The order of these three members matters: the store is built from the folder's path and the
    // runner from the store's address. They are destroyed the other way round, so the runner goes
    // first and the folder last.
    testing_support::TempFolder folder;
    engine::content::AssetStore store{folder.Path()};
    engine::content::HeadlessRunner runner{&store};
};

}  // namespace

TEST_F(UiContentTest, AButtonRunsItsBoundCallsInOrderWithTheirArguments) {
    // One binding for each kind of argument. The last one names no component, so its operation is
    // looked up on the scene object itself and switches the board off.
    runner.LoadSceneText(SceneWithButton(R"([
        {"target": {"ref": "board"}, "component": "Switchboard", "operation": "Ring"},
        {"target": {"ref": "board"}, "component": "Switchboard", "operation": "Go", "argument": 3},
        {"target": {"ref": "board"}, "component": "Switchboard", "operation": "Flag", "argument": false},
        {"target": {"ref": "board"}, "component": "Switchboard", "operation": "Say", "argument": "next_level"},
        {"target": {"ref": "board"}, "component": "Switchboard", "operation": "Level", "argument": 0.5},
        {"target": {"ref": "board"}, "operation": "SetActive", "argument": false}
      ])"));
    auto* play = runner.scene().FindComponent<engine::ui::Button>();
    engine::SceneObject* board = runner.scene().Find("Board");
    // Stops the test here if either lookup failed, since both pointers are used below.
    ASSERT_TRUE(play && board);
    play->Click();
    EXPECT_EQ(Switchboard::calls, (std::vector<std::string>{"Board Ring", "Board Go 3", "Board Flag false",
                                                            "Board Say next_level", "Board Level 0.500000"}));
    EXPECT_FALSE(board->activeSelf());

    play->interactable = false;
    Switchboard::calls.clear();
    // The first click switched the board off. It is switched on again so that an empty list can
    // only come from the button refusing the click, not from an inactive target.
    board->SetActive(true);
    play->Click();
    EXPECT_TRUE(Switchboard::calls.empty());
}

TEST_F(UiContentTest, ABindingThatCannotWorkIsAnErrorNamingTheButton) {
    struct Case {
        const char* calls;
        const char* message;
    };
    // Each case spoils one thing in a binding that would otherwise work: the operation, the
    // component type, the argument's type, a missing or unwanted argument, the target or an extra
    // key. A target of "play" exists but carries only a Button. "Ring" without a component is
    // sought among the scene object's own operations, where it is not found.
    const Case cases[] = {
        {R"([{"target": {"ref": "board"}, "component": "Switchboard", "operation": "Dial"}])",
         "Switchboard has no operation 'Dial' that controls can call (it has: Flag, Go, Level, Ring, Say)"},
        {R"([{"target": {"ref": "board"}, "component": "Switchbored", "operation": "Ring"}])",
         "unknown component type 'Switchbored'"},
        {R"([{"target": {"ref": "board"}, "component": "Switchboard", "operation": "Go", "argument": "3"}])",
         "Switchboard.Go takes an int, not a string"},
        {R"([{"target": {"ref": "board"}, "component": "Switchboard", "operation": "Flag"}])",
         "Switchboard.Flag takes a bool"},
        {R"([{"target": {"ref": "board"}, "component": "Switchboard", "operation": "Ring", "argument": 1}])",
         "Switchboard.Ring takes no argument, not an integer"},
        {R"([{"target": {"ref": "play"}, "component": "Switchboard", "operation": "Ring"}])",
         "the target object 'Play' has no Switchboard component"},
        {R"([{"target": {"ref": "nobody"}, "component": "Switchboard", "operation": "Ring"}])",
         "no object with id 'nobody'"},
        {R"([{"target": {"ref": "board"}, "operation": "Ring"}])", "scene objects have no operation 'Ring'"},
        {R"([{"target": {"ref": "board"}, "component": "Switchboard", "operation": "Ring", "when": 1}])",
         "unknown key 'when'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        const std::string error = LoadError(SceneWithButton(c.calls));
        // The place runs from the outside in: file, object path, component, field, then the index
        // in the onClick list, which is 0 because each case holds a single binding.
        EXPECT_NE(error.find("screens.json: object 'Screens/Play': component 'Button': field 'onClick'[0]"),
                  std::string::npos)
            << error;
        // Looked for separately from the place, so the wording between the two parts is left free.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(UiContentTest, ACopyOfATemplateCallsItsOwnParts) {
    // The stream is a temporary that closes at the end of this statement, so the whole template is
    // on disk before the scene that names it is loaded.
    std::ofstream(folder.Path() / "panel.json") << R"({"root": {"name": "Panel", "id": "panel",
        "components": [{"type": "Switchboard"}, {"type": "Canvas"}],
        "children": [{"name": "Ok", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "panel"}, "component": "Switchboard", "operation": "Say", "argument": "ok"}]}}]}]}})";
    // Both objects come from one file and so share the id "panel" inside it. The binding has to
    // find the panel of its own copy.
    runner.LoadSceneText(R"({"objects": [{"name": "Left", "template": "panel.json"},
                                          {"name": "Right", "template": "panel.json"}]})");
    for (const char* side : {"Left", "Right"})
        runner.scene().Find(std::string(side) + "/Ok")->Find<engine::ui::Button>()->Click();
    // The recorded names are those the scene gave, not the template's "Panel". Were the reference
    // resolved to one shared panel, both entries would carry the same name.
    EXPECT_EQ(Switchboard::calls, (std::vector<std::string>{"Left Say ok", "Right Say ok"}));
}

TEST_F(UiContentTest, PicturesAreReadFromTheContentFolderAndABadOneNamesItself) {
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};  // red, half-clear blue
    // The last argument is the length of a row in bytes: 2 pixels of 4 channels make 8.
    ASSERT_TRUE(stbi_write_png((folder.Path() / "two.png").string().c_str(), 2, 1, 4, pixels, 8));
    std::ofstream(folder.Path() / "broken.png") << "not a picture";
    // The "%s" is only a marker that withTexture replaces in a copy; no printf formatting takes
    // place.
    const std::string scene = R"({"objects": [{"name": "Icon", "components": [
        {"type": "Image", "fields": {"texture": "%s"}}]}]})";
    auto withTexture = [&](const std::string& path) {
        std::string s = scene;
        s.replace(s.find("%s"), 2, path);
        return s;
    };
    runner.LoadSceneText(withTexture("two.png"));
    const auto* image = runner.scene().FindComponent<engine::ui::Image>();
    ASSERT_TRUE(image && image->texture);
    EXPECT_EQ(image->texture.texture->width(), 2);
    // All eight bytes must match, including the alpha of 128, so the colour under a half-clear
    // pixel is not changed by loading.
    EXPECT_EQ(image->texture.texture->pixels(), std::vector<std::uint8_t>(pixels, pixels + 8));
    // A 2:1 picture in a 100 x 100 box takes the full width and 100 / 2 = 50 of the height; the 50
    // left over is split evenly, which puts the top at 25.
    EXPECT_EQ(image->PictureRect({0, 0, 100, 100}), (engine::gui::Rect{0, 25, 100, 50})) << "2:1 kept";

    // Three ways to fail: no such file, a file that is not an image, and a path that leaves the
    // content folder. The message must repeat the path as the scene wrote it.
    for (const char* bad : {"missing.png", "broken.png", "../outside.png"}) {
        SCOPED_TRACE(bad);
        const std::string error = LoadError(withTexture(bad));
        EXPECT_NE(error.find("object 'Icon': component 'Image': field 'texture': picture '" +
                             std::string(bad) + "'"),
                  std::string::npos)
            << error;
    }
}

TEST_F(UiContentTest, SizesTheDrawingCannotUseAreRefusedNamingTheField) {
    struct Case {
        const char* what;
        std::string components;  // of one object under the canvas
        std::string canvasFields;
        std::string error;  // empty: loads
    };
    // Rounding may be 0 to 100000 and a reference side 1 to 100000. Both 1e30 and 1e38 still fit
    // in a float, so it is the range that refuses them, not an overflow. For a pair, the message
    // quotes the side at fault, as in 1e+38 and not 1080.
    const Case cases[] = {
        {"a tiny rounding", R"([{"type": "Image", "fields": {"rounding": 1e-7}}])", "{}", ""},
        {"a negative rounding", R"([{"type": "Button", "fields": {"rounding": -2}}])", "{}",
         "component 'Button': field 'rounding': -2 is outside the range this field allows, 0 .. 100000"},
        {"a rounding past any screen", R"([{"type": "Image", "fields": {"rounding": 1e30}}])", "{}",
         "field 'rounding': 1e+30 is outside the range"},
        {"a screen-sized reference", "[]", R"({"referenceResolution": [1080, 1920]})", ""},
        {"a reference side of 1e38", "[]", R"({"referenceResolution": [1080, 1e38]})",
         "component 'Canvas': field 'referenceResolution': 1e+38 is outside the range this field allows, 1 "
         ".. "
         "100000"},
        {"a reference side of 0", "[]", R"({"referenceResolution": [0, 1920]})",
         "field 'referenceResolution': 0 is outside the range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = LoadError(
            R"({"objects": [{"name": "Screens", "components": [{"type": "Canvas",
            "fields": )" +
            c.canvasFields + R"(}], "children": [{"name": "Part", "components": )" + c.components + "}]}]}");
        // Needs its own branch: searching for an empty text succeeds in any string, so the check
        // below would pass even if the load had failed.
        if (c.error.empty()) {
            EXPECT_EQ(error, "(loaded)");
        } else {
            EXPECT_NE(error.find("screens.json"), std::string::npos) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        // Cases that load leave their scene behind; it is cleared before the next one.
        runner.scene().Unload();
    }
}
