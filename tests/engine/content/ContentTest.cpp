#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/HeadlessRunner.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

using namespace engine;
using namespace engine::content;

namespace {

enum class Mood { Calm, Angry };
}  // namespace
// Gives the values the strings used in JSON. Two error cases below quote the whole list, names and
// numbers, so adding or reordering a value changes the texts they expect.
ENGINE_ENUM_NAMES(Mood, {{Mood::Calm, "Calm"}, {Mood::Angry, "Angry"}});

namespace {

// Plain struct used as a list element rather than a component. An element that leaves out "weight"
// keeps the default of 1.
struct Spot {
    int x = 0;
    float weight = 1;
    // A template, unlike the other Reflect functions here, so one field list works with whatever
    // builder type offers Field.
    template <class B>
    static void Reflect(B& b) {
        b.Field("x", &Spot::x).Field("weight", &Spot::weight);
    }
};

// Hazard and Hub refer to each other, so one of them has to be declared ahead.
class Hub;

// Component placed on templates and in scenes, with a plain value, a reference to another
// component and a reference to a transform.
class Hazard : public Component {
  public:
    float size = 1;
    Ref<Hub> level;
    // JSON names an object by id; the reference then resolves to that object's transform, as it
    // resolves to a component for `level`.
    Ref<Transform> marker;
    void OnCreated() { ++awakeCount; }
    // Shared by all Hazards, including those in templates, so a template that woke by mistake
    // would be counted too.
    static inline int awakeCount = 0;
    static void Reflect(TypeBuilder& b) {
        b.Field("size", &Hazard::size).Field("level", &Hazard::level).Field("marker", &Hazard::marker);
    }
};

// Carries one field of each kind the scene reader is tested on: integer, enum, list of references,
// list of structs, reference into an asset, and vector.
class Hub : public Component {
  public:
    int levelCount = 0;
    Mood mood = Mood::Calm;
    std::vector<Ref<Hazard>> fires;
    std::vector<Spot> spots;
    Ref<SceneObject> templateRoot;
    Vector3 offset{0, 0, 0};
    static void Reflect(TypeBuilder& b) {
        // levelCount has to stay first: the unknown-field case expects the list of known names to
        // begin with it.
        b.Field("levelCount", &Hub::levelCount)
            .Field("mood", &Hub::mood)
            .Field("fires", &Hub::fires)
            .Field("spots", &Hub::spots)
            .Field("templateRoot", &Hub::templateRoot)
            .Field("offset", &Hub::offset);
    }
};

// Data asset stored in a JSON file of its own, with a default size that a file may leave out.
class Settings : public DataAsset {
  public:
    int m_SizeX = 16;
    std::vector<Spot> m_Spots;
    Ref<SceneObject> m_Template;
    static void Reflect(AssetBuilder& b) {
        // The round-trip test expects the saved keys in exactly this order.
        b.Field("m_SizeX", &Settings::m_SizeX)
            .Field("m_Spots", &Settings::m_Spots)
            .Field("m_Template", &Settings::m_Template);
    }
};

// Runs before each test, so within one process the same names are registered again and again.
void Register() {
    auto& r = TypeRegistry::Get();
    r.RegisterComponent<Hazard>("Hazard");
    r.RegisterComponent<Hub>("Hub").Menu("Game/Hub");
    r.RegisterAsset<Settings>("Settings").CreateMenu("Settings", 10, "New Settings");
}

class ContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Register();
        // Process id and test name together keep tests running in parallel out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() /
              ("fb-content-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id and test name may have left.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "templates");
        // Two objects, with the Hazard on the root and its marker pointing at the child through an
        // id local to the template. Copies have to redirect that reference to their own child.
        Write("templates/fire.json",
              R"({"root": {"name": "Fire", "children": [{"name": "Flame", "id": "flame"}],
            "components": [{"type": "Hazard", "fields": {"size": 2, "marker": {"ref": "flame"}}}]}})");
        store = std::make_unique<AssetStore>(dir);
        runner = std::make_unique<HeadlessRunner>(store.get());
        // Reset last, so the count covers only what the test itself loads.
        Hazard::awakeCount = 0;
    }
    void TearDown() override {
        // The runner holds a plain pointer to the store, so it goes first; the folder is removed
        // once neither is left.
        runner.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }
    // Does not create folders: only "templates" exists from the start, and tests that write under
    // "scenes" create it first. The stream is a temporary, closed at the end of the statement, so
    // the text is on disk before the next load.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    std::filesystem::path dir;
    std::unique_ptr<AssetStore> store;
    std::unique_ptr<HeadlessRunner> runner;
};

// The hub refers to f1 and f2 before they appear, so ids must be resolved after the whole file is
// known. Both fires list a Hazard that their template already has, which changes the copy's
// component instead of adding a second one. Fire A sets only `level` and keeps size 2; Fire B also
// overrides the size and starts inactive.
const char* kLevel = R"({
  "name": "Level",
  "objects": [
    {"name": "Hub", "id": "hub", "components": [{"type": "Hub", "fields": {
        "levelCount": 3, "mood": "Angry", "fires": [{"ref": "f1"}, {"ref": "f2"}],
        "spots": [{"x": 1}, {"x": 2, "weight": 0.5}], "templateRoot": {"asset": "templates/fire.json"},
        "offset": [0, 5, -3]}}]},
    {"name": "Fire A", "id": "f1", "template": "templates/fire.json", "position": [1, 0, 0],
     "components": [{"type": "Hazard", "fields": {"level": {"ref": "hub"}}}]},
    {"name": "Fire B", "id": "f2", "template": "templates/fire.json", "active": false, "layer": 6,
     "components": [{"type": "Hazard", "fields": {"size": 0.5, "level": {"ref": "hub"}}}]}
  ]
})";

}  // namespace

TEST_F(ContentTest, ASceneWiresReferencesTemplatesAndFields) {
    Scene& scene = runner->LoadSceneText(kLevel, "level.json");
    auto* hub = scene.FindComponent<Hub>();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->levelCount, 3);
    EXPECT_EQ(hub->mood, Mood::Angry);
    ASSERT_EQ(hub->fires.size(), 2u);
    ASSERT_EQ(hub->spots.size(), 2u);
    EXPECT_EQ(hub->spots[1].x, 2);
    EXPECT_FLOAT_EQ(hub->spots[1].weight, 0.5f);
    EXPECT_FLOAT_EQ(hub->spots[0].weight, 1.0f);  // unset fields keep their defaults
    EXPECT_EQ(hub->offset, Vector3(0, 5, -3));
    ASSERT_TRUE(hub->templateRoot);
    EXPECT_EQ(hub->templateRoot->name(), "Fire");  // the template's root, kept by the store

    // Order in the list follows the file: fires[0] is f1 and fires[1] is f2.
    Hazard* a = hub->fires[0];
    Hazard* b = hub->fires[1];
    EXPECT_EQ(a->object().name(), "Fire A");
    EXPECT_FLOAT_EQ(a->size, 2.0f);  // from the template
    EXPECT_FLOAT_EQ(b->size, 0.5f);  // patched
    EXPECT_EQ(a->level.Get(), hub);
    // The copy's internal reference points into the copy, not into the template.
    EXPECT_EQ(a->marker.Get(), a->transform().GetChild(0));
    EXPECT_EQ(b->object().layer(), 6);
    EXPECT_FALSE(b->object().activeSelf());
    EXPECT_EQ(Hazard::awakeCount, 1);  // only the active copy woke; the template never does
}

TEST_F(ContentTest, BadFilesNameFileObjectAndField) {
    // `message` is a part of the expected error, not all of it, so long endings such as the list
    // of known fields can be cut short.
    struct Case {
        const char* what;
        const char* json;
        const char* message;
    };
    // Errors lead from the file through the object path and component to the field and element, as
    // in 'A/B', 'Hub', 'spots'[1]. Columns count from 1: in the syntax case the second comma is
    // character 28. The enum value 4294967296 is 2 to the 32nd; cut to 32 bits it would turn into
    // 0, a valid Calm, so the range has to be checked before narrowing.
    const Case cases[] = {
        {"syntax", R"({"objects": [ {"name": "A",, }]})",
         "bad.json: line 1, column 28: invalid JSON (syntax error while parsing object key"},
        {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "bad.json: object 'A': component 'Nope': unknown component type 'Nope' (no registration made it "
         "known: the game's types are registered by RegisterGameTypes in game/Registration.cpp"},
        {"unknown field",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Hub", "fields": {"lvlCount": 1}}]}]}]})",
         "bad.json: object 'A/B': component 'Hub': field 'lvlCount': unknown field of Hub (known: "
         "levelCount"},
        {"wrong type",
         R"({"objects": [{"name": "A", "components": [{"type": "Hub", "fields": {"levelCount": "3"}}]}]})",
         "bad.json: object 'A': component 'Hub': field 'levelCount': expected an integer, got a string"},
        {"wrong element",
         R"({"objects": [{"name": "A", "components": [{"type": "Hub", "fields": {"spots": [{"x": 1}, {"x": true}]}}]}]})",
         "bad.json: object 'A': component 'Hub': field 'spots'[1]: field 'x': expected an integer, got a "
         "boolean"},
        {"dangling reference",
         R"({"objects": [{"name": "A", "components": [{"type": "Hub", "fields": {"fires": [{"ref": "ghost"}]}}]}]})",
         "bad.json: object 'A': component 'Hub': field 'fires'[0]: no object with id 'ghost' in this file"},
        {"reference to the wrong type",
         R"({"objects": [{"name": "A", "id": "a", "components": [{"type": "Hub", "fields": {"fires": [{"ref": "a"}]}}]}]})",
         "field 'fires'[0]: object 'A' has no component of the field's type"},
        {"bad enum",
         R"({"objects": [{"name": "A", "components": [{"type": "Hub", "fields": {"mood": "Sad"}}]}]})",
         "field 'mood': unknown value \"Sad\" (expected one of Calm, Angry)"},
        {"enum value without a name",
         R"({"objects": [{"name": "A", "components": [{"type": "Hub", "fields": {"mood": 7}}]}]})",
         "field 'mood': value 7 has no name (expected one of Calm (0), Angry (1))"},
        {"enum value beyond its type",
         R"({"objects": [{"name": "A", "components": [{"type": "Hub", "fields": {"mood": 4294967296}}]}]})",
         "field 'mood': integer out of range"},
        {"misspelt key", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})",
         "bad.json: object 'A': unknown key 'positon'"},
        {"bad vector", R"({"objects": [{"name": "A", "position": [0, 0]}]})",
         "bad.json: object 'A': 'position': expected an array of 3 numbers, got an array"},
        {"layer range", R"({"objects": [{"name": "A", "layer": 32}]})",
         "bad.json: object 'A': layer 32 is outside 0..31"},
        {"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
         "bad.json: object 'B': the id 'x' is used twice"},
        {"missing template", R"({"objects": [{"name": "A", "template": "templates/none.json"}]})",
         "bad.json: object 'A': cannot load template 'templates/none.json': templates/none.json: cannot open "
         "the file"},
        {"path outside content", R"({"objects": [{"name": "A", "template": "../secret.json"}]})",
         "stay inside it"},
        {"missing asset",
         R"({"objects": [{"name": "A", "components": [{"type": "Hub", "fields": {"templateRoot": {"asset": "x.json"}}}]}]})",
         "field 'templateRoot': cannot load asset 'x.json': x.json: cannot open the file"},
        {"not an object", R"([1, 2])", "bad.json: a scene file must hold a JSON object"},
        {"expose a path the template lacks",
         R"({"objects": [{"name": "A", "template": "templates/fire.json", "expose": {"f": "Flame/Tip"}}]})",
         "bad.json: object 'A': \"expose\": the template has no object 'Flame/Tip' for 'f'"},
        {"expose without a template", R"({"objects": [{"name": "A", "expose": {"f": "Flame"}}]})",
         "bad.json: object 'A': \"expose\" gives ids to objects inside a template copy"},
        {"patch a path the template lacks",
         R"({"objects": [{"name": "A", "template": "templates/fire.json", "patch": {"Smoke": []}}]})",
         "bad.json: object 'A': \"patch\": the template has no object 'Smoke'"},
        {"patch with a bad field",
         R"({"objects": [{"name": "A", "template": "templates/fire.json", "patch": {"Flame": [{"type": "Hazard", "fields": {"sise": 1}}]}}]})",
         "bad.json: object 'A': patch 'Flame': component 'Hazard': field 'sise': unknown field of Hazard"},
        {"patch without a template", R"({"objects": [{"name": "A", "patch": {"Flame": []}}]})",
         "bad.json: object 'A': \"patch\" changes components inside a template copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The runner is shared by all cases, so its scene must come through each failed load
        // unchanged. Comparing with the count from just before catches a half-built scene that was
        // put in place.
        const size_t before = runner->scene().objectCount();
        // Only ContentError is caught; another exception type would end the test as a failure. A
        // load that succeeds is recorded and the remaining cases still run.
        try {
            runner->LoadSceneText(c.json, "bad.json");
            ADD_FAILURE() << "loaded without an error";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(runner->scene().objectCount(), before);  // the running scene is untouched
        EXPECT_EQ(Hazard::awakeCount, 0);                  // nothing of the failed file woke
    }
}

TEST_F(ContentTest, FilesThatCannotBeScenesSaySoWithTheirName) {
    // Builds 20000 children nested in one another, far beyond the 128 levels named in the expected
    // error.
    std::string deepChildren = R"({"objects": [)";
    for (int i = 0; i < 20000; ++i)
        deepChildren += R"({"name": "A", "children": [)";
    deepChildren += std::string(20000, ']') + "]}";
    // `what` doubles as the file name, so it has to be usable as one.
    struct Case {
        const char* what;
        std::string file;  // written to scenes/<what>.json unless empty
        std::string message;
    };
    // The two large numbers fail at different stages: 1e400 does not fit a double and is refused
    // while parsing, whereas 1e300 parses but exceeds a float's maximum of about 3.4e38 and is
    // refused at the field. In "bytes-after" the first object ends at column 15, so the second one
    // starts at 17. The deep cases expect the nesting limit to be reported with a shortened path,
    // since a reader recursing once per level could run out of stack.
    const Case cases[] = {
        {"no-objects", R"({"name": "Level"})", "a scene file needs an \"objects\" array"},
        {"template", R"({"root": {"name": "A"}})", "unknown key 'root' (known: name, objects)"},
        {"bytes-after", R"({"objects": []} {"objects": []})",
         "line 1, column 17: invalid JSON (syntax error"},
        {"huge-number", R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})",
         "line 1, column 48: invalid JSON (number overflow parsing '1e400')"},
        {"beyond-float",
         R"({"objects": [{"name": "A", "components": [{"type": "Hazard", "fields": {"size": 1e300}}]}]})",
         "object 'A': component 'Hazard': field 'size': 1e+300 is too large for a float"},
        {"deep-field",
         R"({"objects": [{"name": "A", "components": [{"type": "Hub", "fields": {"offset": )" +
             std::string(100000, '[') + std::string(100000, ']') + "}}]}]}",
         "nested deeper than 128 levels at objects[0].components[0].fields.offset[0][0]"},
        {"deep-children", deepChildren,
         "nested deeper than 128 levels at objects[0].children[0].children[0]"},
        {"folder", "", "is a folder, not a file"},
    };
    // Creates "scenes" for the files written below and, inside it, a folder whose name looks like
    // a scene file. The last case has no text, so nothing is written and the load meets that
    // folder.
    std::filesystem::create_directories(dir / "scenes" / "folder.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("scenes/") + c.what + ".json";
        if (!c.file.empty()) Write(path, c.file);
        try {
            runner->LoadSceneFile(path);
            ADD_FAILURE() << "loaded without an error";
        } catch (const ContentError& e) {
            const std::string what = e.what();
            // Searching backwards from position 0 can match only at the start, so the message must
            // open with the path as it was given. The output is cut because a message about these
            // files could be very long.
            EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what.substr(0, 200);
            EXPECT_NE(what.find(c.message), std::string::npos) << what.substr(0, 400);
        }
        EXPECT_EQ(Hazard::awakeCount, 0);
    }
}

TEST_F(ContentTest, AnObjectInsideATemplateCopyCanBeExposedToTheFile) {
    // Both copies contain a Flame, and ids inside a template are local to it. "expose" maps a new
    // id in this file to a path inside one copy, so flameB must lead to Fire B's child and not to
    // Fire A's or the template's.
    Scene& scene = runner->LoadSceneText(R"({"objects": [
        {"name": "Fire A", "template": "templates/fire.json", "expose": {"flameA": "Flame"}},
        {"name": "Fire B", "template": "templates/fire.json", "expose": {"flameB": "Flame"}},
        {"name": "Spark", "components": [{"type": "Hazard", "fields": {"marker": {"ref": "flameB"}}}]}]})");
    const Hazard* spark = scene.Find("Spark")->Find<Hazard>();
    ASSERT_TRUE(spark && spark->marker);
    EXPECT_EQ(spark->marker.Get(), &scene.Find("Fire B/Flame")->transform()) << "the copy's own part";
}

TEST_F(ContentTest, ComponentsInsideATemplateCopyArePatchedThroughTheirPath) {
    // Left has a Hazard and Right has none, so one patch below changes a component and the other
    // adds one.
    Write("templates/pair.json", R"({"root": {"name": "Pair", "children": [{"name": "Left", "components": [
        {"type": "Hazard", "fields": {"size": 3}}]}, {"name": "Right"}]}})");
    // Patch keys are paths below the copy's root, hence "Left" and not "Pair/Left". A patch may
    // also refer to an id of the scene file, here a hub that is declared last.
    Scene& scene = runner->LoadSceneText(R"({"objects": [
        {"name": "One", "template": "templates/pair.json", "patch": {
            "Left": [{"type": "Hazard", "fields": {"level": {"ref": "hub"}}}],
            "Right": [{"type": "Hazard", "fields": {"size": 5}}]}},
        {"name": "Two", "template": "templates/pair.json"},
        {"name": "Hub", "id": "hub", "components": [{"type": "Hub"}]}]})");
    const Hazard* left = scene.Find("One/Left")->Find<Hazard>();
    EXPECT_EQ(left->size, 3) << "fields the patch leaves out keep the template's values";
    EXPECT_EQ(left->level.Get(), scene.Find("Hub")->Find<Hub>());
    ASSERT_NE(scene.Find("One/Right")->Find<Hazard>(), nullptr) << "a component the object lacks is added";
    EXPECT_EQ(scene.Find("One/Right")->Find<Hazard>()->size, 5);
    EXPECT_EQ(scene.Find("Two/Left")->Find<Hazard>()->level.Get(), nullptr) << "other copies are left alone";
    // Shows that the Hazard added to One's Right went into that copy and not into the shared
    // template.
    EXPECT_EQ(scene.Find("Two/Right")->Find<Hazard>(), nullptr);
}

TEST_F(ContentTest, AFailedTemplateLeavesNothingInTheStore) {
    Write("templates/broken.json",
          R"({"root": {"name": "X", "children": [{"name": "Y", "components": [{"type": "Nope"}]}]}})");
    // The unknown component sits on the child, below a root that is itself valid, so a partly
    // built template has to be removed again.
    EXPECT_THROW(store->LoadTemplate("templates/broken.json"), ContentError);
    EXPECT_EQ(store->templateScene().objectCount(), 0u);
    SceneObject& fire = store->LoadTemplate("templates/fire.json");
    // The path is normalised before the lookup, so both spellings give the same object.
    EXPECT_EQ(&store->LoadTemplate("./templates/fire.json"), &fire);  // loaded once
    // Fire and its child Flame; loading the file a second time would have made four.
    EXPECT_EQ(store->templateScene().objectCount(), 2u);
}

TEST_F(ContentTest, DataAssetsRoundTripWithFieldsInDeclaredOrder) {
    // m_SizeX is left out on purpose, so the next check sees its default of 16.
    Write(
        "settings.json",
        R"({"type": "Settings", "fields": {"m_Spots": [{"x": 4}], "m_Template": {"asset": "templates/fire.json"}}})");
    auto& s = store->LoadAsset<Settings>("settings.json");
    EXPECT_EQ(s.m_SizeX, 16);
    // The JSON has no name, so the asset takes the file's name without its extension.
    EXPECT_EQ(s.name, "settings");
    ASSERT_EQ(s.m_Spots.size(), 1u);
    // Compares addresses: the asset points at the store's own template root, not at a copy.
    EXPECT_EQ(s.m_Template.Get(), &store->LoadTemplate("templates/fire.json"));
    s.m_SizeX = 40;
    // Save and ReadFile take a full path, while LoadAsset takes one relative to the content
    // folder.
    store->Save(s, dir / "out.json");
    const Json written = ParseJsonFile(dir / "out.json", "out.json");
    std::vector<std::string> keys;
    // Collects the keys in the order the parsed file yields them. There must be three, although
    // the source file gave only two fields: defaults are written out as well.
    for (auto it = written["fields"].begin(); it != written["fields"].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"m_SizeX", "m_Spots", "m_Template"}));
    EXPECT_EQ(written["fields"]["m_Template"]["asset"], "templates/fire.json");
    // Reading the file back must give 40, the value set after loading, which shows that the change
    // reached the disk.
    auto again = store->ReadFile(dir / "out.json");
    EXPECT_EQ(static_cast<Settings&>(*again).m_SizeX, 40);

    // 1.5 is a valid number but not an integer, so it must be refused and not rounded.
    Write("wrong.json", R"({"type": "Settings", "fields": {"m_SizeX": 1.5}})");
    EXPECT_THROW(store->LoadAsset("wrong.json"), ContentError);
    EXPECT_THROW(store->LoadAsset("templates/fire.json"), ContentError);  // a template, not an asset
    const auto menu = TypeRegistry::Get().AssetCreateMenu();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(TypeRegistry::Get().FindComponent("Hub")->menuPath, "Game/Hub");
}

TEST_F(ContentTest, SceneListOpensSceneZeroAndLoadsByIndex) {
    std::filesystem::create_directories(dir / "scenes");
    Write("scenes/boot.json", R"({"objects": [{"name": "Boot"}]})");
    Write("scenes/one.json", kLevel);
    // Position in this list is the index used for loading: boot is 0 and one is 1.
    Write("scenes.json", R"({"scenes": ["scenes/boot.json", "scenes/one.json"]})");
    runner->OpenSceneList();
    // The boot file has no "name", so the scene is called after its file; the second file names
    // itself "Level".
    EXPECT_EQ(runner->scene().name(), "boot");
    runner->engine().LoadScene(1);
    // LoadScene is followed by one step before anything is checked, so the switch may take until
    // that frame to happen.
    runner->Step();
    EXPECT_EQ(runner->scene().name(), "Level");
    EXPECT_EQ(runner->scene().buildIndex(), 1);
    EXPECT_NE(runner->scene().FindComponent<Hub>(), nullptr);
}

TEST_F(ContentTest, WrittenScenesLoadBackTheSame) {
    Scene& scene = runner->LoadSceneText(kLevel, "level.json");
    // The scene is turned into JSON before the second load, so the comparison depends only on what
    // was written.
    const Json written = WriteScene(scene, *store);
    Scene& again = runner->LoadSceneText(written.dump(), "again.json");
    auto* hub = again.FindComponent<Hub>();
    ASSERT_NE(hub, nullptr);
    ASSERT_EQ(hub->fires.size(), 2u);
    EXPECT_EQ(hub->fires[0]->object().name(), "Fire A");
    // References between objects have to be written as ids that still match after loading, here
    // from a fire back to the new hub.
    EXPECT_EQ(hub->fires[1]->level.Get(), hub);
    // The marker must again point at the copy's own child, not at the template's or at the earlier
    // scene's.
    EXPECT_EQ(hub->fires[0]->marker.Get(), hub->fires[0]->transform().GetChild(0));
    // The template reference must come back as the same object the store already holds.
    EXPECT_EQ(hub->templateRoot.Get(), &store->LoadTemplate("templates/fire.json"));
}
