#pragma once
// Registers the screen widgets (Canvas, Widget, Image, Label, Slider, Button, HoldArea) under the
// names content files use, and the scene objects' own operation that controls can call
// ("SetActive" with a bool). Harmless to call more than once.

namespace engine::ui {

void RegisterUiTypes();

}  // namespace engine::ui
