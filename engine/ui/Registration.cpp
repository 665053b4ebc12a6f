/*
 * Registers the UI component types and the operations that content can bind controls to. It has to
 * run before content with calls is read, because reading a call looks up its component type and
 * operation by these names and fails on unknown ones. Component types come first, since operations
 * are stored under their type.
 */
#include "engine/ui/Registration.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HoldArea.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LandscapePlacement.h"
#include "engine/ui/Operations.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

void RegisterUiTypes() {
    auto& r = TypeRegistry::Get();
    // Canvases also draw while a scene is being viewed, so that its screens can be looked at.
    r.RegisterComponent<Canvas>("Canvas").Menu("UI/Canvas").DisallowMultiple().ExecuteInEditMode();
    r.RegisterComponent<Widget>("Widget").Menu("UI/Widget").DisallowMultiple();
    r.RegisterComponent<Image>("Image").Menu("UI/Image").DisallowMultiple();
    r.RegisterComponent<Label>("Label").Menu("UI/Label").DisallowMultiple();
    r.RegisterComponent<Slider>("Slider").Menu("UI/Slider").DisallowMultiple();
    r.RegisterComponent<Button>("Button").Menu("UI/Button").DisallowMultiple();
    r.RegisterComponent<HoldArea>("HoldArea").Menu("UI/Hold Area").DisallowMultiple();
    r.RegisterComponent<LandscapePlacement>("LandscapePlacement")
        .Menu("UI/Landscape Placement")
        .DisallowMultiple();

    auto& ops = Operations::Get();
    // The declared kind must match the std::get in the lambda, since loading checks arguments
    // against the kind alone. For the component operations below, the Add overload derives it from
    // the method's signature.
    ops.AddObjectOperation("SetActive", ArgumentKind::Bool,
                           [](SceneObject& o, const Argument& a) { o.SetActive(std::get<bool>(a)); });
    ops.Add<Button>("Click", &Button::Click);
    ops.Add<Slider>("SetValue", &Slider::SetValue);
}

}  // namespace engine::ui
