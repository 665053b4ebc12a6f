/*
 * Checks physics settings on their way from JSON text to a running world. The plain tests call
 * PhysicsSettings directly, for its layer pairs, its parsing and its error texts. The fixture's
 * tests point the application at a temporary content folder, write physics.json there, and then
 * build an engine and ask for its world. Together they fix the order of precedence: an override
 * beats the file, and a file that is absent or broken gives the defaults.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/ContentError.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using engine::Json;
using engine::PhysicsSettings;

TEST(PhysicsSettingsTest, DefaultsLetEveryLayerCollide) {
    PhysicsSettings s;
    EXPECT_EQ(s.gravity, engine::Vector3(0, -9.81f, 0));
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            EXPECT_TRUE(s.LayersCollide(a, b));
}

TEST(PhysicsSettingsTest, PairsAreSymmetric) {
    PhysicsSettings s;
    // Switched off in one order and read in the other, then switched back on the other way round:
    // both orders must reach the same setting.
    s.SetLayersCollide(3, 9, false);
    EXPECT_FALSE(s.LayersCollide(9, 3));
    EXPECT_TRUE(s.LayersCollide(3, 3));
    s.SetLayersCollide(9, 3, true);
    EXPECT_TRUE(s.LayersCollide(3, 9));
    // Layers run from 0 to 31, so 40 is out of range and collides with nothing, even under
    // settings that let all layers collide.
    EXPECT_FALSE(s.LayersCollide(3, 40));
}

TEST(PhysicsSettingsTest, ReadsGravityAndIgnoredPairs) {
    const auto s = PhysicsSettings::FromJson(
        Json::parse(R"({"gravity": [0, -20, 1], "ignoreLayerPairs": [[6, 12], [7, 7]]})"), "physics.json");
    EXPECT_EQ(s.gravity, engine::Vector3(0, -20, 1));
    EXPECT_FALSE(s.LayersCollide(12, 6));
    // A pair may name one layer twice, which stops that layer's objects from colliding with each
    // other.
    EXPECT_FALSE(s.LayersCollide(7, 7));
    // Both layers appear in the list, but not as a pair, so they still collide.
    EXPECT_TRUE(s.LayersCollide(6, 7));
}

TEST(PhysicsSettingsTest, ErrorsNameTheFileAndTheField) {
    // Turns the outcome into text, so that a failure and a success are compared the same way. Only
    // ContentError is caught; another exception would fail the test.
    auto message = [](const char* text) {
        try {
            PhysicsSettings::FromJson(Json::parse(text), "content/physics.json");
        } catch (const engine::ContentError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(R"({"ignoreLayerPairs": [[6, 32]]})"),
              "content/physics.json: field 'ignoreLayerPairs[0]': layer 32 is not an integer from 0 to 31");
    EXPECT_EQ(message(R"({"gravity": [0, 1]})"),
              "content/physics.json: field 'gravity': expected an array of 3 numbers, got [0,1]");
    EXPECT_EQ(message(R"({"gravty": [0, 1, 0]})"),
              "content/physics.json: unknown field 'gravty' (expected gravity, ignoreLayerPairs)");
    // Gravity beyond the float range would make every body's velocity and position infinite.
    EXPECT_EQ(message(R"({"gravity": [0, -1e308, 0]})"),
              "content/physics.json: field 'gravity[1]': -1e+308 is not a finite float");
    // The largest float is about 3.4028e38, so 4e38 is refused while -3.4e38 below just fits.
    EXPECT_EQ(message(R"({"gravity": [4e38, 0, 0]})"),
              "content/physics.json: field 'gravity[0]': 4e+38 is not a finite float");
    EXPECT_EQ(message(R"({"gravity": [0, -3.4e38, 0]})"), "no error");
}

class PhysicsContentTest : public ::testing::Test {
  protected:
    PhysicsContentTest() {
        // The process id and the test's name keep test runs that overlap from sharing a folder.
        folder = std::filesystem::temp_directory_path() /
                 ("physics-content-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // Must be read before the new folder is set, since the destructor puts it back for later
        // tests.
        previous = engine::Application::ContentFolder();
        engine::Application::SetContentFolder(folder);
    }
    ~PhysicsContentTest() override {
        engine::Application::SetContentFolder(previous);
        std::filesystem::remove_all(folder);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // world reads it.
    void Write(const std::string& text) { std::ofstream(folder / "physics.json") << text; }
    std::filesystem::path folder, previous;
    int touches = 0;  // the settings are read again when the file's time changes
};

TEST_F(PhysicsContentTest, NewWorldsReadTheContentFile) {
    Write(R"({"gravity": [0, -3, 0], "ignoreLayerPairs": [[1, 2]]})");
    engine::Engine e;
    auto& world = engine::PhysicsWorld::For(e.scene());
    EXPECT_EQ(world.gravity(), engine::Vector3(0, -3, 0));
    EXPECT_FALSE(world.LayersCollide(2, 1));
}

TEST_F(PhysicsContentTest, AMissingFileGivesTheDefaults) {
    engine::Engine e;
    EXPECT_EQ(engine::PhysicsWorld::For(e.scene()).gravity(), engine::Vector3(0, -9.81f, 0));
}

TEST_F(PhysicsContentTest, AMalformedFileIsLoggedAndGivesTheDefaults) {
    // 1e308 fits a double but not a float, so it parses and the field check refuses it; 1e400
    // overflows the double too, so parsing itself fails. Where a valid [1, 1] pair stands beside
    // the fault, it must be dropped as well: nothing is kept from a bad file.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"ignoreLayerPairs": [[1, 1]], "gravity": [0, -1e308, 0]})",
         "physics.json: field 'gravity[1]': -1e+308 is not a finite float; using the default physics "
         "settings"},
        {R"({"ignoreLayerPairs": [[1]]})",
         "physics.json: field 'ignoreLayerPairs[0]': expected a pair of layers"},
        {R"({"ignoreLayerPairs": [[1, 1]], "gravity": [0, -1e400, 0]})",
         "physics.json: line 1, column 52: invalid JSON (number overflow parsing '-1e400'); using the "
         "default"},
        {"{\"ignoreLayerPairs\": [[1, 1]]\n", "physics.json: line 2, column 1: invalid JSON (syntax error"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        Write(text);
        // Rewrites can come too close together for their file times to differ. Adding one second,
        // then two, then three gives each text a later time than the one before.
        std::filesystem::last_write_time(
            folder / "physics.json",
            std::filesystem::last_write_time(folder / "physics.json") + std::chrono::seconds(++touches));
        engine::LogCapture log;
        engine::Engine e;
        auto& world = engine::PhysicsWorld::For(e.scene());
        EXPECT_TRUE(world.LayersCollide(1, 1));
        EXPECT_EQ(world.gravity(), engine::Vector3(0, -9.81f, 0));
        // An assertion rather than an expectation, because the next check reads the first line.
        ASSERT_EQ(log.Lines().size(), 1u);
        // Joining the folder and the message yields the full path followed by the rest of the
        // text, as the log shows it.
        EXPECT_NE(log.Lines()[0].text.find((folder / message).string()), std::string::npos)
            << log.Lines()[0].text;
    }
}

TEST_F(PhysicsContentTest, TheOverrideWins) {
    Write(R"({"gravity": [0, -3, 0]})");
    PhysicsSettings s;
    s.gravity = engine::Vector3(1, 0, 0);
    PhysicsSettings::SetOverride(s);
    engine::Engine e;
    EXPECT_EQ(engine::PhysicsWorld::For(e.scene()).gravity(), engine::Vector3(1, 0, 0));
    // The fixture does not clear the override, and it would otherwise reach later tests.
    PhysicsSettings::SetOverride(std::nullopt);
}

// Uses no fixture, so the content folder is the application's own and not a temporary one.
TEST(PhysicsSettingsTest, TheShippedFileIsValid) {
    const auto file = engine::Application::ContentFolder() / "physics.json";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    std::ifstream in(file);
    EXPECT_NO_THROW(PhysicsSettings::FromJson(Json::parse(in), file.string()));
}

}  // namespace
