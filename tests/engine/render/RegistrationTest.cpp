/*
 * Loads a small scene from JSON text and checks that the drawing components arrive with the values
 * written there. Registration has to come first, since the loader finds component types by name.
 * The loaded scene is then examined both through its components and through the render list that
 * drawing reads.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/HeadlessRunner.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Registration.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShapeRenderer.h"

using namespace engine;
using namespace engine::render;

namespace {

// Covers numbers, colours, enum names, an inactive object and a nested settings block. The fields
// left out matter as well, as they must keep their defaults.
const char* kScene = R"({
  "name": "Street",
  "objects": [
    {"name": "Camera", "components": [{"type": "Camera", "fields": {
        "fieldOfView": 45, "nearClipPlane": 0.5, "farClipPlane": 300, "backgroundColor": [0.1, 0.2, 0.3, 1]}}]},
    {"name": "Sun", "components": [{"type": "Light", "fields": {"intensity": 0.7, "ambientColor": [0.3, 0.3, 0.3, 1]}}]},
    {"name": "Ball", "components": [{"type": "ShapeRenderer", "fields": {"mesh": "Sphere", "color": [1, 0.5, 0, 1]}}]},
    {"name": "Hidden", "active": false, "components": [{"type": "ShapeRenderer", "fields": {"mesh": "Capsule"}}]},
    {"name": "Hose", "components": [{"type": "ParticleEffect", "fields": {"preset": "Custom", "emitting": false,
        "custom": {"emissionRate": 10, "direction": [0, 0, 1], "additive": true, "maxParticles": 7}}}]}
  ]
})";

}  // namespace

TEST(RegisterRenderTypesTest, SceneFilesSetTheDrawingComponentsByName) {
    RegisterRenderTypes();
    RegisterRenderTypes();  // twice is harmless
    for (const char* name : {"Camera", "ShapeRenderer", "Light", "ParticleEffect"})
        EXPECT_NE(TypeRegistry::Get().FindComponent(name), nullptr) << name;

    content::AssetStore store(std::filesystem::temp_directory_path());
    content::HeadlessRunner runner(&store);
    // The scene comes from the text itself; the second argument is just the name it goes by.
    Scene& scene = runner.LoadSceneText(kScene, "street.json");

    auto* camera = scene.FindComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 45);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 300);
    EXPECT_EQ(camera->backgroundColor, (Color{0.1f, 0.2f, 0.3f, 1}));
    // Loading also makes the scene's camera the main one, without a further call.
    EXPECT_EQ(Camera::main(), camera);
    EXPECT_FLOAT_EQ(scene.FindComponent<Light>()->intensity, 0.7f);

    // Only the active renderer is listed for drawing.
    const RenderList& list = RenderList::Of(scene);
    // The scene holds two shape renderers, the ball and the capsule on the inactive object, so a
    // count of one shows that the capsule was left out.
    ASSERT_EQ(list.renderers().size(), 1u);
    EXPECT_EQ(list.renderers()[0]->mesh, PrimitiveMesh::Sphere);
    EXPECT_EQ(list.renderers()[0]->color, (Color{1, 0.5f, 0, 1}));
    ASSERT_EQ(list.lights().size(), 1u);

    auto* hose = scene.FindComponent<ParticleEffect>();
    ASSERT_NE(hose, nullptr);
    EXPECT_EQ(hose->preset, ParticlePreset::Custom);
    EXPECT_FALSE(hose->emitting);
    // With the preset set to Custom, settings() gives the effect's own block, so the 7 from the
    // text shows here.
    EXPECT_EQ(hose->settings().maxParticles, 7);
    EXPECT_TRUE(hose->settings().additive);
    EXPECT_FLOAT_EQ(hose->settings().startSpeed,
                    ParticleSettings{}.startSpeed);  // unset fields keep defaults

    // An unknown enum name must make the load fail with a content error; falling back to a default
    // mesh would hide a typing mistake in a scene file.
    EXPECT_THROW(
        runner.LoadSceneText(
            R"({"objects": [{"components": [{"type": "ShapeRenderer", "fields": {"mesh": "Teapot"}}]}]})",
            "bad.json"),
        ContentError);
}
