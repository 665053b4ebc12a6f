/*
 * Fills a BuildConfig from a JSON file and then from environment variables, driven by one table
 * that ties each value to its section, key, variable and checks. Load reads the file first, lets a
 * non-empty variable replace the value, and then checks whichever of the two won. Problems of
 * content are logged and loading goes on: a refused value is emptied, while one of the wrong form
 * is kept with a warning.
 */
#include "engine/content/BuildConfig.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ContentError.h"
#include "engine/core/Json.h"
#include "engine/core/JsonParser.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using json = Json;

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length must match exactly and is counted in bytes. Load skips empty values before it gets
// here.
bool AllOf(const std::string& text, std::size_t length, bool (*allowed)(char)) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!allowed(c)) return false;
    return true;
}

// An '@' in the address's authority: user information, as the analytics transport refuses it too.
bool HasUserInfo(std::string_view url) {
    // Without "://" the authority starts at 0. It ends at the first '/', '?' or '#', so an '@'
    // further on does not count: in "x/y@z" the authority is "x" and the answer is false.
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    // find_first_of returns npos when nothing ends the authority; min turns that into the end of
    // the text.
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    return url.substr(start, end - start).find('@') != std::string_view::npos;
}

bool IsSdkKeyChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

struct Field {
    const char* section;
    const char* key;
    const char* environment;
    std::string BuildConfig::*value;
    const char* form;
    std::function<bool(const std::string&)> valid;
    // Why a value may not be used at all (it is then dropped), or empty.
    std::function<std::string(const std::string&)> refusal = [](const std::string&) { return std::string(); };
};

const std::vector<Field>& Fields() {
    // Built once, on the first call. A new value needs a row here to be read, overridden and
    // checked; the row order is also the order of the warnings made per field.
    static const std::vector<Field> fields = {
        {"analytics", "apiKey", "FIREBRIGADE_ANALYTICS_KEY", &BuildConfig::analyticsApiKey,
         "32 hexadecimal digits", [](const std::string& v) { return AllOf(v, 32, IsHex); }},
        {"analytics", "serverUrl", "FIREBRIGADE_ANALYTICS_URL", &BuildConfig::analyticsServerUrl,
         "an http(s) address",
         [](const std::string& v) { return v.starts_with("https://") || v.starts_with("http://"); },
         [](const std::string& v) {
             // Worded to follow the name of the source in Load's warning.
             return HasUserInfo(v) ? std::string(
                                         "holds user information (a name or password before an '@'), which "
                                         "would be sent and shown")
                                   : std::string();
         }},
        {"ads", "sdkKey", "FIREBRIGADE_AD_SDK_KEY", &BuildConfig::adSdkKey, "86 letters, digits and hyphens",
         [](const std::string& v) { return AllOf(v, 86, IsSdkKeyChar); }},
        {"ads", "interstitialAdUnitId", "FIREBRIGADE_AD_UNIT_INTERSTITIAL",
         &BuildConfig::interstitialAdUnitId, "16 hexadecimal digits",
         [](const std::string& v) { return AllOf(v, 16, IsHex); }},
        {"ads", "rewardedAdUnitId", "FIREBRIGADE_AD_UNIT_REWARDED", &BuildConfig::rewardedAdUnitId,
         "16 hexadecimal digits", [](const std::string& v) { return AllOf(v, 16, IsHex); }},
    };
    return fields;
}

// Works in three passes: section names and their form, then the known values, then field names
// that no row knows.
void ReadFile(const std::filesystem::path& file, BuildConfig& config) {
    json root;
    try {
        root = JsonParser::ParseFile(file, file.string());
    } catch (const ContentError& e) {
        // The config is left as it was, so the environment can still supply the values afterwards.
        Log::Warning(std::string(e.what()) + "; the build's configuration values are empty");
        return;
    }
    if (!root.is_object()) {
        Log::Warning(file.string() + ": not a JSON object; the build's configuration values are empty");
        return;
    }
    for (const auto& [section, body] : root.items()) {
        bool known = false;
        for (const auto& field : Fields())
            known = known || section == field.section;
        if (!known) Log::Warning(file.string() + ": unknown section \"" + section + "\"");
        if (known && !body.is_object())
            Log::Warning(file.string() + ": \"" + section + "\" must be an object");
    }
    for (const auto& field : Fields()) {
        auto section = root.find(field.section);
        // A section that is absent or not an object is passed over, and its values stay empty.
        if (section == root.end() || !section->is_object()) continue;
        auto value = section->find(field.key);
        std::string where = file.string() + ": " + field.section + "." + field.key;
        if (value == section->end()) {
            Log::Warning(where + " is missing");
        } else if (!value->is_string()) {
            Log::Warning(where + " must be a string");
        } else {
            config.*field.value = value->get<std::string>();
        }
    }
    for (const auto& [section, body] : root.items()) {
        // Fields of an unknown section are reported here one by one, in addition to the warning
        // for the section.
        if (!body.is_object()) continue;
        for (const auto& [key, unused] : body.items()) {
            bool known = false;
            for (const auto& field : Fields())
                known = known || (section == field.section && key == field.key);
            if (!known) Log::Warning(file.string() + ": unknown field " + section + "." + key);
        }
    }
}

}  // namespace

BuildConfig BuildConfig::Load() {
    return Load(Application::ContentFolder() / kFileName);
}

BuildConfig BuildConfig::Load(const std::filesystem::path& file) {
    BuildConfig config;
    ReadFile(file, config);
    for (const auto& field : Fields()) {
        std::string source = file.string() + ": " + field.section + "." + field.key;
        // A variable that is set but empty leaves the file's value in place.
        if (const char* env = std::getenv(field.environment); env && *env) {
            config.*field.value = env;
            // From here on warnings name the variable, the place where the value in use has to be
            // corrected.
            source = field.environment;
        }
        std::string& value = config.*field.value;
        // An empty value counts as not configured and gets no warning about its form.
        if (value.empty()) continue;
        // Named by where it came from, never by its value (it may hold a secret).
        if (const std::string why = field.refusal(value); !why.empty()) {
            Log::Warning(source + " " + why + "; it is not used");
            value.clear();
        } else if (!field.valid(value)) {
            // The value stays in use: an apiKey of 31 digits is reported here and still returned.
            Log::Warning(source + " is not " + field.form);
        }
    }
    return config;
}

}  // namespace engine
