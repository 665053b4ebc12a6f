#include "engine/physics/PhysicsSettings.h"

#include <fstream>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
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

int ReadLayer(const Json& j, const std::string& where) {
    if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() >= PhysicsSettings::kLayerCount)
        throw ContentError(where + ": layer " + j.dump() + " is not an integer from 0 to 31");
    return static_cast<int>(j.get<int64_t>());
}
}  // namespace

std::array<uint32_t, PhysicsSettings::kLayerCount> PhysicsSettings::AllCollide() {
    std::array<uint32_t, kLayerCount> m{};
    m.fill(0xFFFFFFFFu);
    return m;
}

bool PhysicsSettings::LayersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (collisionMask[static_cast<size_t>(a)] >> b) & 1u;
}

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
    if (!json.is_object()) throw ContentError(where + ": expected an object, got " + json.dump());
    PhysicsSettings s;
    for (const auto& [key, value] : json.items()) {
        if (key == "gravity") {
            if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
                !value[2].is_number())
                throw ContentError(where + ": field 'gravity': expected an array of 3 numbers, got " +
                                   value.dump());
            s.gravity = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
        } else if (key == "ignoreLayerPairs") {
            if (!value.is_array())
                throw ContentError(where + ": field 'ignoreLayerPairs': expected an array, got " +
                                   value.dump());
            for (size_t i = 0; i < value.size(); ++i) {
                const std::string at = where + ": field 'ignoreLayerPairs[" + std::to_string(i) + "]'";
                const Json& pair = value[i];
                if (!pair.is_array() || pair.size() != 2)
                    throw ContentError(at + ": expected a pair of layers, got " + pair.dump());
                s.SetLayersCollide(ReadLayer(pair[0], at), ReadLayer(pair[1], at), false);
            }
        } else {
            throw ContentError(where + ": unknown field '" + key + "' (expected gravity, ignoreLayerPairs)");
        }
    }
    return s;
}

PhysicsSettings PhysicsSettings::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return PhysicsSettings{};
    try {
        const Json json = Json::parse(in);
        return FromJson(json, file.string());
    } catch (const ContentError& e) {
        Log::Error(std::string(e.what()) + "; using the default physics settings");
    } catch (const Json::exception& e) {
        Log::Error(file.string() + ": " + e.what() + "; using the default physics settings");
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
