/*
 * Builds the demo scene from code alone, with no content file needed. Shape makes each solid
 * object from a mesh, a colour and a place, while the effects, the light and the camera are put
 * together by hand. The caller owns the returned scene and has to hand it to the engine itself.
 */
#include "DemoScene.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/ShapeRenderer.h"

namespace viewer {

using namespace engine;
using namespace engine::render;

namespace {

// Scale defaults to 1 on all axes. The returned reference points to an object that the scene owns.
SceneObject& Shape(Scene& s, const char* name, PrimitiveMesh mesh, Color color, Vector3 position,
                   Vector3 scale = Vector3(1)) {
    SceneObject* o = s.CreateObject(name);
    o->transform().SetLocalPosition(position);
    o->transform().SetLocalScale(scale);
    auto* r = o->AddComponent<ShapeRenderer>();
    r->mesh = mesh;
    r->color = color;
    return *o;
}

}  // namespace

std::unique_ptr<Scene> BuildDemoScene(Engine& engine) {
    auto scene = std::make_unique<Scene>(&engine, "Demo");
    Scene& s = *scene;

    Shape(s, "Ground", PrimitiveMesh::Plane, {0.36f, 0.55f, 0.32f, 1}, {0, 0, 0}, {14, 1, 10});
    // Centred 0.01 up and 0.02 high, so a unit box ends up with its underside at ground level and
    // its top just above the ground plane.
    Shape(s, "Road", PrimitiveMesh::Box, {0.3f, 0.3f, 0.33f, 1}, {0, 0.01f, -2.5f}, {14, 0.02f, 1.6f});
    Shape(s, "Box", PrimitiveMesh::Box, {0.85f, 0.2f, 0.15f, 1}, {-4.5f, 0.5f, 0}, {1, 1, 1});
    Shape(s, "Sphere", PrimitiveMesh::Sphere, {0.95f, 0.8f, 0.2f, 1}, {-3, 0.5f, 0});
    Shape(s, "Cylinder", PrimitiveMesh::Cylinder, {0.2f, 0.5f, 0.9f, 1}, {-1.5f, 0.5f, 0});
    Shape(s, "Capsule", PrimitiveMesh::Capsule, {0.9f, 0.9f, 0.92f, 1}, {0, 1, 0});
    Shape(s, "Cone", PrimitiveMesh::Cone, {0.95f, 0.5f, 0.1f, 1}, {1.5f, 0.5f, 0});
    Shape(s, "Quad", PrimitiveMesh::Quad, {0.6f, 0.3f, 0.8f, 1}, {3, 0.5f, 0});
    Shape(s, "Glass", PrimitiveMesh::Box, {0.5f, 0.8f, 1.0f, 0.45f}, {4.5f, 0.5f, 0});

    // A row of houses: one draw call for all of them.
    for (int i = 0; i < 8; ++i)
        Shape(s, "House", PrimitiveMesh::Box, {0.75f, 0.62f + 0.03f * static_cast<float>(i % 3), 0.5f, 1},
              {-5.25f + 1.5f * static_cast<float>(i), 0.6f, 3.5f}, {1.2f, 1.2f, 1.2f});

    SceneObject* fire = s.CreateObject("Fire");
    fire->transform().SetLocalPosition({-2.0f, 0.0f, -2.5f});
    fire->AddComponent<ParticleEffect>()->preset = ParticlePreset::Flame;

    // Stands 4.5 units from the fire along x, at the same z; the quarter turn about Y lays the
    // spray along that line.
    SceneObject* hose = s.CreateObject("Hose");
    hose->transform().SetLocalPosition({2.5f, 0.8f, -2.5f});
    hose->transform().SetLocalEuler({-20, -90, 0});
    hose->AddComponent<ParticleEffect>()->preset = ParticlePreset::WaterSpray;

    SceneObject* sun = s.CreateObject("Sun");
    sun->transform().SetLocalEuler({50, -30, 0});
    sun->AddComponent<Light>();

    // AddViewerParts brings its orbiting camera only when the scene has none, so this one sets the
    // demo's view: from 6 units above the point it looks at and 11 in front, about 29 degrees
    // downwards.
    SceneObject* cam = s.CreateObject("Main Camera");
    cam->transform().SetLocalPosition({0, 6.5f, -11});
    cam->transform().LookAt(Vector3(0, 0.5f, 0));
    cam->AddComponent<Camera>();
    return scene;
}

}  // namespace viewer
