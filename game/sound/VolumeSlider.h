#pragma once
// Keeps the effect-volume slider's value from one run to the next. It sits on the slider's object:
// when created it sets the slider to the stored volume (`defaultVolume` on a first run), and when a
// drag of the slider ends it stores the new value in settings.json in the data folder. A missing or
// unreadable file means the default; a file that cannot be written is a warning, and play goes on.

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine::ui {
class Slider;
}

namespace firebrigade {

class VolumeSlider : public engine::Component {
  public:
    static constexpr const char* kFileName = "/settings.json";

    float defaultVolume = 0.8f;

    static void Reflect(engine::TypeBuilder& b);

    void OnCreated();
    void OnDestroyed();

    // The stored volume, clamped to 0 .. 1, or nothing when none is stored.
    static std::optional<float> Stored();
    static bool Store(float volume);
    static std::string Path();

  private:
    engine::Ref<engine::ui::Slider> slider_;
    engine::Event::Token released_ = 0;
};

}  // namespace firebrigade
