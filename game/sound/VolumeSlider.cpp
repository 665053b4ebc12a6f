/*
 * Carries the effect volume between the slider and a small JSON file. OnCreated reads the file
 * through Stored and puts the result, or the default, on the slider; releasing the slider then
 * writes its value back through Store. Both directions clamp to 0 .. 1, and failures to read or
 * write end in a return value, not an exception.
 */
#include "game/sound/VolumeSlider.h"

#include <algorithm>
#include <cmath>
#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Json.h"
#include "engine/core/JsonParser.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Slider.h"

namespace firebrigade {

namespace {
constexpr std::size_t kMaxFileBytes = 4096;
constexpr const char* kVolumeKey = "effectVolume";
}  // namespace

void VolumeSlider::Reflect(engine::TypeBuilder& b) {
    b.Field("defaultVolume", &VolumeSlider::defaultVolume).With<engine::RangeAttribute>(0.0f, 1.0f);
}

std::string VolumeSlider::Path() {
    return engine::Application::DataFolder() + kFileName;
}

std::optional<float> VolumeSlider::Stored() {
    const auto read = engine::DurableFile::Read(Path(), kMaxFileBytes);
    // A missing file is the normal first run, so it gives no warning, unlike a file that exists
    // but cannot be read.
    if (read.status == engine::DurableFile::ReadStatus::Missing) return std::nullopt;
    if (!read.ok()) {
        engine::Log::Warning(Path() + ": " + read.error + "; the effect volume starts at its default");
        return std::nullopt;
    }
    engine::Json j;
    try {
        j = engine::JsonParser::Parse(read.bytes, Path());
    } catch (const engine::ContentError&) {
        j = nullptr;  // reported below like any other unusable file
    }
    // The order matters: the key is looked up only once j is known to be an object, and converted
    // only once it is known to be a number.
    if (!j.is_object() || !j.contains(kVolumeKey) || !j[kVolumeKey].is_number() ||
        !std::isfinite(j[kVolumeKey].get<double>())) {
        engine::Log::Warning(Path() + ": no " + kVolumeKey +
                             " number; the effect volume starts at its default");
        return std::nullopt;
    }
    // A stored 1.7 comes back as 1, so an edited file cannot push the slider out of range.
    return std::clamp(j[kVolumeKey].get<float>(), 0.0f, 1.0f);
}

bool VolumeSlider::Store(float volume) {
    const engine::Json j = {{kVolumeKey, std::clamp(volume, 0.0f, 1.0f)}};
    std::string error;
    if (engine::DurableFile::Write(Path(), j.dump() + "\n", engine::DurableFile::kDefaultMode, &error))
        return true;
    // Where InToldDataFolder accepts the path, nothing is logged here and the caller learns of the
    // failure from the result alone.
    if (!engine::Application::InToldDataFolder(Path()))
        engine::Log::Warning("The effect volume was not stored: " + error);
    return false;
}

void VolumeSlider::OnCreated() {
    slider_ = object().Find<engine::ui::Slider>();
    if (!slider_) return;
    slider_->SetValue(Stored().value_or(defaultVolume));
    // The handler captures a copy of the reference instead of this, so it does not depend on the
    // component, and it checks the reference before use.
    const engine::Ref<engine::ui::Slider> slider = slider_;
    released_ = slider_->OnReleased.Add([slider] {
        if (slider) Store(slider->value);
    });
}

void VolumeSlider::OnDestroyed() {
    if (slider_) slider_->OnReleased.Remove(released_);
}

}  // namespace firebrigade
