#include "game/sound/VolumeSlider.h"

void VolumeSlider::Reflect(engine::TypeBuilder& b) {
    b.Field("value", &VolumeSlider::value).With<engine::RangeAttribute>(0.0f, 1.0f);
}
