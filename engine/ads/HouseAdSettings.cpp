/*
 * Builds the settings of the house ads from a JSON file, falling back field by field to the
 * defaults in the struct. The helpers write to their target only after a value has passed its
 * checks, so a bad value costs a warning and leaves the default standing. Load walks the known
 * number fields first and then the creatives, which are checked one at a time so that a faulty
 * entry does not take its neighbours with it. The result holds at least one creative, whatever the
 * file says.
 */
#include "engine/ads/HouseAdSettings.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Json.h"
#include "engine/core/JsonParser.h"
#include "engine/core/Log.h"
#include "engine/ui/Sprite.h"

namespace engine {
namespace {

using json = Json;

// Returns false both for an absent key, which is silent, and for a bad value, which is logged;
// `out` is untouched in either case.
bool ReadNumber(const json& root, const char* key, const std::string& where, double min, double& out) {
    auto it = root.find(key);
    if (it == root.end()) return false;
    if (!it->is_number()) {
        Log::Warning(where + ": " + key + " must be a number");
        return false;
    }
    const double v = it->get<double>();
    // Written as a negated comparison so that a NaN, which compares false with everything, would
    // be turned down as well.
    if (!(v >= min)) {
        Log::Warning(where + ": " + key + " must be at least " + std::to_string(min));
        return false;
    }
    out = v;
    return true;
}

// Goes through a double so that one range check serves float and double fields; `v` reaches `out`
// only when ReadNumber accepted it.
template <class T>
void ReadInto(const json& root, const char* key, const std::string& where, double min, T& out) {
    double v = 0;
    if (ReadNumber(root, key, where, min, v)) out = static_cast<T>(v);
}

// Collects into a local array first, so a colour whose third entry is a string leaves `out` whole.
// Numbers out of range are clamped, not refused: [2, 0.5, -1, 1] becomes 1, 0.5, 0, 1.
bool ReadColor(const json& j, Color& out) {
    if (!j.is_array() || j.size() != 4) return false;
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number()) return false;
        c[i] = std::clamp(j[i].get<float>(), 0.0f, 1.0f);
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

}  // namespace

HouseAdCreative HouseAdSettings::DefaultCreative() {
    return {"Fire Brigade", "Every fire out, every cat home.", {0.12f, 0.2f, 0.38f, 1}, {1, 0.62f, 0.15f, 1}};
}

HouseAdSettings HouseAdSettings::Load() {
    return Load(Application::ContentFolder() / kFileName);
}

HouseAdSettings HouseAdSettings::Load(const std::filesystem::path& file) {
    HouseAdSettings s;
    const std::string where = file.string();
    json root;
    try {
        root = JsonParser::ParseFile(file, where);
    } catch (const ContentError& e) {
        // `root` is still null after a throw, which skips the whole block below and leads to the
        // default creative.
        Log::Warning(std::string(e.what()) + "; the house ads use their defaults");
    }
    if (!root.is_null()) {
        if (!root.is_object()) {
            Log::Warning(where + ": not a JSON object; the house ads use their defaults");
        } else {
            static const char* kKnown[] = {
                "initLatency",         "loadLatency",    "fillRate",        "interstitialCloseAfter",
                "interstitialRevenue", "rewardedLength", "rewardedRevenue", "creatives"};
            // Unknown fields are only reported, which catches a misspelt name; a new setting needs
            // an entry in kKnown as well as its own read below.
            for (auto it = root.begin(); it != root.end(); ++it) {
                const std::string& key = it.key();
                if (std::none_of(std::begin(kKnown), std::end(kKnown),
                                 [&](const char* k) { return key == k; }))
                    Log::Warning(where + ": unknown field " + key);
            }
            ReadInto(root, "initLatency", where, 0, s.initLatency);
            ReadInto(root, "loadLatency", where, 0, s.loadLatency);
            ReadInto(root, "fillRate", where, 0, s.fillRate);
            // ReadInto checks only the lower bound, so the upper one is applied here without a
            // warning: 1.5 becomes 1.
            s.fillRate = std::min(s.fillRate, 1.0f);
            ReadInto(root, "interstitialCloseAfter", where, 0, s.interstitialCloseAfter);
            ReadInto(root, "interstitialRevenue", where, 0, s.interstitialRevenue);
            ReadInto(root, "rewardedLength", where, 0, s.rewardedLength);
            ReadInto(root, "rewardedRevenue", where, 0, s.rewardedRevenue);
            if (auto it = root.find("creatives"); it != root.end()) {
                if (!it->is_array()) Log::Warning(where + ": creatives must be an array");
                // The array test sits in the loop condition, so a `creatives` of another type gets
                // its warning and no pass through the body.
                for (size_t i = 0; it->is_array() && i < it->size(); ++i) {
                    const json& c = (*it)[i];
                    const std::string at = where + ": creatives[" + std::to_string(i) + "]";
                    HouseAdCreative creative;
                    // The title is the one required field; an entry without it is skipped, while
                    // the faults handled below still let the creative in.
                    if (!c.is_object() || !c.contains("title") || !c["title"].is_string()) {
                        Log::Warning(at + " needs a title");
                        continue;
                    }
                    creative.title = c["title"].get<std::string>();
                    if (c.contains("text") && c["text"].is_string())
                        creative.text = c["text"].get<std::string>();
                    if (c.contains("background") && !ReadColor(c["background"], creative.background))
                        Log::Warning(at + ".background must be four numbers");
                    if (c.contains("accent") && !ReadColor(c["accent"], creative.accent))
                        Log::Warning(at + ".accent must be four numbers");
                    if (c.contains("image")) {
                        try {
                            // Thrown so that a wrong type takes the same warning path as a picture
                            // that cannot be loaded. After a failed load `image` keeps the path
                            // and `picture` stays null.
                            if (!c["image"].is_string()) throw ContentError("must be a picture path");
                            creative.image = c["image"].get<std::string>();
                            creative.picture = ui::Sprite::Load(creative.image).texture;
                        } catch (const ContentError& e) {
                            Log::Warning(at + ".image: " + e.what());
                        }
                    }
                    s.creatives.push_back(std::move(creative));
                }
            }
        }
    }
    // Covers a failed parse, an absent or empty list and a list whose entries were all skipped.
    if (s.creatives.empty()) s.creatives.push_back(DefaultCreative());
    return s;
}

}  // namespace engine
