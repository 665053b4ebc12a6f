/*
 * Turns the content JSON into gravity and a layer collision matrix, and decides which settings a
 * new physics world gets. ForNewWorld prefers the override, then the cached copy, and otherwise
 * calls Load, which hands the parsed file to FromJson. Malformed content travels as a ContentError
 * from FromJson up to Load, where it becomes a log line and default settings. The override and the
 * cache are shared state, touched only under one mutex.
 */
#include "engine/physics/PhysicsSettings.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Json.h"
#include "engine/core/JsonParser.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// `mutex` guards the other fields. State() hands the struct out unlocked, so callers lock before
// they touch it.
struct SettingsState {
    std::mutex mutex;
    std::optional<PhysicsSettings> override;
    // The content file is read once per path and modification time.
    std::filesystem::path cachedPath;
    std::filesystem::file_time_type cachedTime;
    std::optional<PhysicsSettings> cached;
};
SettingsState& State() {
    static SettingsState s;
    return s;
}

// A value as a message shows it: short, whatever the file holds.
std::string Shown(const Json& j) {
    std::string text = j.dump();
    // A text of 60 characters passes whole; one of 61 is cut to 57 plus three dots, which is 60
    // again.
    return text.size() <= 60 ? text : text.substr(0, 57) + "...";
}

int ReadLayer(const Json& j, const std::string& where) {
    // The integer test comes first so that the conversions run only on integers: 31 passes, -1 and
    // 32 throw.
    if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() >= PhysicsSettings::kLayerCount)
        throw ContentError(where + ": layer " + Shown(j) + " is not an integer from 0 to 31");
    return static_cast<int>(j.get<int64_t>());
}
}  // namespace

std::array<uint32_t, PhysicsSettings::kLayerCount> PhysicsSettings::AllCollide() {
    std::array<uint32_t, kLayerCount> m{};
    m.fill(0xFFFFFFFFu);
    return m;
}

bool PhysicsSettings::LayersCollide(int a, int b) const {
    // The range check must precede the shift, because shifting a 32-bit value by 32 or more is
    // undefined. Only row `a` is read, which relies on the matrix being symmetric.
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (collisionMask[static_cast<size_t>(a)] >> b) & 1u;
}

// Writes both rows to keep the matrix symmetric: (6, 12, false) clears bit 12 of row 6 and bit 6
// of row 12. With a == b the same bit is simply written twice.
void PhysicsSettings::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
    auto set = [collide](uint32_t& bits, int bit) {
        if (collide)
            bits |= 1u << bit;
        else
            bits &= ~(1u << bit);
    };
    set(collisionMask[static_cast<size_t>(a)], b);
    set(collisionMask[static_cast<size_t>(b)], a);
}

PhysicsSettings PhysicsSettings::FromJson(const Json& json, const std::string& where) {
    if (!json.is_object()) throw ContentError(where + ": expected an object, got " + Shown(json));
    // Starting from the defaults lets an absent key keep its default value.
    PhysicsSettings s;
    for (const auto& [key, value] : json.items()) {
        if (key == "gravity") {
            if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
                !value[2].is_number())
                throw ContentError(where + ": field 'gravity': expected an array of 3 numbers, got " +
                                   Shown(value));
            // A component beyond the float range would make every velocity and position infinite.
            for (int i = 0; i < 3; ++i) {
                // Read as a double so that a value such as 1e39, finite there but beyond float, is
                // caught before the narrowing cast.
                const double g = value[static_cast<size_t>(i)].get<double>();
                if (!std::isfinite(g) || std::fabs(g) > std::numeric_limits<float>::max())
                    throw ContentError(where + ": field 'gravity[" + std::to_string(i) + "]': " +
                                       Shown(value[static_cast<size_t>(i)]) + " is not a finite float");
                s.gravity[i] = static_cast<float>(g);
            }
        } else if (key == "ignoreLayerPairs") {
            if (!value.is_array())
                throw ContentError(where + ": field 'ignoreLayerPairs': expected an array, got " +
                                   Shown(value));
            for (size_t i = 0; i < value.size(); ++i) {
                const std::string at = where + ": field 'ignoreLayerPairs[" + std::to_string(i) + "]'";
                const Json& pair = value[i];
                if (!pair.is_array() || pair.size() != 2)
                    throw ContentError(at + ": expected a pair of layers, got " + Shown(pair));
                // ReadLayer has to reject bad numbers here, since SetLayersCollide would ignore
                // them silently.
                s.SetLayersCollide(ReadLayer(pair[0], at), ReadLayer(pair[1], at), false);
            }
        } else {
            throw ContentError(where + ": unknown field '" + key + "' (expected gravity, ignoreLayerPairs)");
        }
    }
    return s;
}

PhysicsSettings PhysicsSettings::Load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return PhysicsSettings{};
    try {
        return FromJson(JsonParser::ParseFile(file, file.string()), file.string());
    } catch (const ContentError& e) {
        // Only ContentError ends here; other exceptions go on to the caller.
        Log::Error(std::string(e.what()) + "; using the default physics settings");
    }
    return PhysicsSettings{};
}

PhysicsSettings PhysicsSettings::ForNewWorld() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.override) return *s.override;
    const std::filesystem::path file = Application::ContentFolder() / "physics.json";
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    if (ec) return PhysicsSettings{};
    // The defaults that stand in for a malformed file are cached too, so its error is logged again
    // only when the path or modification time changes, not for each new world.
    if (!s.cached || s.cachedPath != file || s.cachedTime != time) {
        s.cached = Load(file);
        s.cachedPath = file;
        s.cachedTime = time;
    }
    return *s.cached;
}

void PhysicsSettings::SetOverride(std::optional<PhysicsSettings> settings) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.override = std::move(settings);
}

}  // namespace engine
