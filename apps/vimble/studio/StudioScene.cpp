/*
 * Puts together the scene the studio runs in and shows its first map. Build reads the files first,
 * then makes the objects, hands references to them to the Studio component, and gives the scene to
 * the engine before a map is shown or generated. The first map is the one named in the setup, else
 * the one kept in the session folder, else a newly generated one. The palette is only pointed to,
 * by generator and renderer alike.
 */
#include "StudioScene.h"

#include <fmt/format.h>

#include <optional>
#include <stdexcept>

#include "Studio.h"
#include "StudioSession.h"
#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/demo/Registration.h"
#include "blockmap/demo/VimbleTestGUI_Animator.h"
#include "blockmap/demo/VimbleTestGUI_Generator.h"
#include "blockmap/scene/animators/JuicyAnimator.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/OrbitCamera.h"
#include "engine/render/Registration.h"
#include "engine/render/ShapeRenderer.h"

namespace vimble::studio {

using namespace VimbleMapEditor::Core;

Studio& StudioScene::Build(engine::Engine& engine, engine::content::AssetStore& store,
                           const StudioSetup& setup) {
    RegisterTypes();

    if (!setup.palette) throw std::invalid_argument("the studio needs a palette");
    VimblePalette& palette = *setup.palette;
    std::unique_ptr<VimbleMap> opened;
    if (!setup.map.empty()) opened = VimbleMapFile::Load(setup.map, store);
    std::optional<StudioSession::Kept> kept;
    // A named map wins over a kept one, so the session folder is not even read when a map was
    // opened.
    if (!opened && !setup.session.empty()) kept = StudioSession(setup.session).Read();

    // Made only after the files are read: a load that throws leaves the engine with the scene it
    // had.
    auto scene = std::make_unique<engine::Scene>(&engine, "Studio");
    if (setup.first) setup.first(*scene);
    engine::SceneObject* sun = scene->CreateObject("Light");
    sun->transform().SetLocalEuler({50, -30, 0});
    sun->AddComponent<engine::render::Light>();

    engine::SceneObject* view = scene->CreateObject("Camera");
    auto* camera = view->AddComponent<engine::render::Camera>();
    camera->farClipPlane = 5000;
    camera->backgroundColor = {0.55f, 0.72f, 0.88f, 1};
    // A right-button drag turns the view, a middle-button drag (or a right-button drag with Shift held)
    // moves the point across the view, the wheel and Q / E bring it nearer or farther, the arrow keys
    // turn it. The left button and the letters other than Q and E are left to the tools.
    auto* orbit = view->AddComponent<engine::render::OrbitCamera>();
    orbit->bindings.letterKeys = false;
    orbit->bindings.turnButton = 1;
    // A mask of buttons, unlike turnButton, which is a button's number: 1u << 2 is button 2, the
    // middle one.
    orbit->bindings.panButtons = 1u << 2;
    orbit->bindings.shiftPans = true;
    orbit->view.distance = 40;
    orbit->view.yaw = 215;  // from the +X, +Z side
    orbit->view.pitch = 35;
    orbit->view.minDistance = 0.5f;
    // The same 5000 as farClipPlane: any farther and the point turned about would lie beyond the
    // far plane.
    orbit->view.maxDistance = 5000;

    engine::SceneObject* root = scene->CreateObject("Map");
    auto* generator = root->AddComponent<VimbleGenerator>();
    generator->SetPalette(&palette);
    if (setup.configure) setup.configure(*generator);
    auto* renderer = root->AddComponent<VimbleRenderer>();
    renderer->SetPalette(&palette);
    // Copied from the generator only after configure has run, so that settings it changes reach
    // the renderer too. Moving these lines above configure would draw the blocks with the old
    // sizes.
    renderer->SetCellSize(generator->CellSize());
    renderer->SetTemplateScale(generator->TemplateScale());
    renderer->SetTemplatePivot(generator->TemplatePivot());
    // Lookups from the map data: a big map needs no edit colliders.
    renderer->SetMode(VimbleRendererMode::Release);
    root->AddComponent<JuicyAnimator>()->SetPlayOnStart(false);
    auto* buttons = root->AddComponent<VimbleMapEditor::Test::VimbleTestGUI_Animator>();
    auto* bars = root->AddComponent<VimbleMapEditor::Test::VimbleTestGUI_Generator>();
    bars->Reset();
    bars->GUIScale = 1;
    bars->ShowGroundHeightMin = bars->ShowGroundHeightMax = bars->ShowWaterHeight = true;
    // The studio draws both panels itself, under the scale that fits its layout into the window.
    buttons->SetEnabled(false);
    bars->SetEnabled(false);

    engine::SceneObject* cursor = scene->CreateObject("Cursor");
    cursor->AddComponent<engine::render::ShapeRenderer>()->color = {0.3f, 0.8f, 1.0f, 0.35f};
    cursor->SetActive(false);

    auto* studio = scene->CreateObject("Studio")->AddComponent<Studio>();
    studio->Attach(*root, *orbit, *cursor, *buttons, *bars, store);
    studio->SetSaveTarget(!setup.saveTarget.empty() ? setup.saveTarget
                          : !setup.map.empty()      ? setup.map
                                                    : std::filesystem::path("map.json"));

    // Comes after the kept map was read above and before the first map is shown.
    if (!setup.session.empty()) studio->KeepSession(setup.session);

    // Moving the pointer hands over the scene without moving its objects, so the references given
    // to Attach and the Studio returned below still hold.
    engine.SetScene(std::move(scene));
    if (opened) {
        studio->ShowMap(std::move(opened));
    } else if (kept) {
        // Counted now, because the next line moves the map out of kept.
        const int blocks = kept->map->GetBlockCount();
        studio->ShowMap(std::move(kept->map), kept->unsaved);
        // Replaces the map.json set above with the kept target; a target named in the setup stays.
        if (setup.saveTarget.empty()) studio->SetSaveTarget(kept->saveTarget);
        studio->Tell(fmt::format("Back to the map being edited: {} blocks{}, to be saved to {}.", blocks,
                                 kept->unsaved ? ", with unsaved edits" : "",
                                 studio->saveTarget().filename().string()));
    } else {
        studio->Generate();
    }
    return *studio;
}

void StudioScene::RegisterTypes() {
    VimbleMapEditor::Test::RegisterVimbleDemoTypes();
    engine::render::RegisterRenderTypes();
}

}  // namespace vimble::studio
