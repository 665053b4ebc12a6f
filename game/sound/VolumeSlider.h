#pragma once
// The effect volume as the settings screen's slider holds it. The engine has no screen widgets yet, so
// this carries only the value the sound effects read; the on-screen slider will take its place.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class VolumeSlider : public engine::Component {
  public:
    float value = 1;  // 0 .. 1

    static void Reflect(engine::TypeBuilder& b);
};
