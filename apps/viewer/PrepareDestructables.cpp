#include "PrepareDestructables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/content/AssetStore.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/ContentError.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/SceneObject.h"
#include "game/hazards/Destructable.h"
#include "game/hazards/EditorDestructable.h"

namespace fs = std::filesystem;

namespace viewer {
namespace {

bool IsScalar(const engine::Json& j) {
    return !j.is_array() && !j.is_object();
}

// Float fields come back as doubles, and angles come back from rotations with a little noise: a
// value within a rounding error of four decimals is written as those, in the shortest text that
// reads back as the same float, so that 0.1 stays 0.1 and 8 does not turn into 7.9999995.
std::string Number(const engine::Json& j) {
    if (!j.is_number_float()) return j.dump();
    double d = j.get<double>();
    const double rounded = std::round(d * 1e4) / 1e4;
    if (std::abs(d - rounded) <= 2e-5 * std::max(1.0, std::abs(d))) d = rounded;
    if (d == 0) return "0";  // no "-0" from a turn of nothing
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(d));
    return std::string(buffer, result.ptr);
}

std::string Scalar(const engine::Json& j) {
    return j.is_number() ? Number(j) : j.dump();
}

// Arrays of plain values and small objects such as {"ref": "id"} on one line, everything else one
// entry a line, as the hand-written content files are.
std::string Inline(const engine::Json& j) {
    if (IsScalar(j)) return Scalar(j);
    std::string s;
    if (j.is_array()) {
        for (const auto& e : j)
            s += (s.empty() ? "" : ", ") + Inline(e);
        return "[" + s + "]";
    }
    for (const auto& [key, value] : j.items())
        s += (s.empty() ? "" : ", ") + engine::Json(key).dump() + ": " + Inline(value);
    return "{" + s + "}";
}

bool FitsOnOneLine(const engine::Json& j) {
    if (IsScalar(j)) return true;
    if (j.is_array()) {
        for (const auto& e : j)
            if (!IsScalar(e) && !(e.is_object() && e.size() <= 1 && FitsOnOneLine(e))) return false;
        return Inline(j).size() <= 90;
    }
    if (j.size() > 1) return false;
    for (const auto& [key, value] : j.items())
        if (!IsScalar(value)) return false;
    return true;
}

void Layout(const engine::Json& j, int indent, std::string& out) {
    if (FitsOnOneLine(j)) {
        out += Inline(j);
        return;
    }
    const std::string pad(static_cast<size_t>(indent + 2), ' ');
    const bool array = j.is_array();
    out += array ? "[\n" : "{\n";
    size_t i = 0;
    for (const auto& [key, value] : j.items()) {
        out += pad;
        if (!array) out += engine::Json(key).dump() + ": ";
        Layout(value, indent + 2, out);
        out += ++i < j.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<size_t>(indent), ' ') + (array ? "]" : "}");
}

}  // namespace

int PrepareDestructables(engine::content::AssetStore& store, const std::string& file) {
    try {
        const engine::Json json = engine::content::ParseJsonFile(store.root() / file, file);
        if (!json.is_object() || !json.contains("root"))
            throw engine::ContentError(file +
                                       ": not a template (\"root\": {...}); only templates are prepared");
        engine::Engine engine;
        engine::Scene scene(&engine, file);
        scene.editMode = true;
        engine::SceneObject& root =
            engine::content::BuildObjectTree(scene, json["root"], nullptr, file, store);
        const auto editors = root.FindAllInChildren<firebrigade::EditorDestructable>(true);
        if (editors.empty()) {
            std::fprintf(stderr, "viewer: %s holds no EditorDestructable; nothing to prepare\n",
                         file.c_str());
            return 1;
        }
        for (firebrigade::EditorDestructable* editor : editors) {
            const std::string name = editor->object().name();
            editor->AddEverything();
            editor->AddColliderGeneral();
            const firebrigade::Destructable* prepared = editor->destructable.Get();
            if (!prepared || !prepared->mainPart) {
                std::fprintf(stderr, "viewer: %s: '%s' needs a Destructable and at least one child\n",
                             file.c_str(), name.c_str());
                return 1;
            }
            std::printf("%s: '%s' prepared: main part '%s', %zu fragments\n", file.c_str(), name.c_str(),
                        prepared->mainPart->name().c_str(), prepared->parts.size());
        }
        std::string text;
        Layout(engine::Json{{"root", engine::content::WriteObjectTree(root, store)}}, 0, text);
        text += "\n";
        // Replaced durably: a write that fails (a full disk, a kill) leaves the file as it was.
        std::string error;
        if (!engine::DurableFile::Write(store.root() / file, text, engine::DurableFile::kDefaultMode,
                                        &error)) {
            std::fprintf(stderr, "viewer: %s\n", error.c_str());
            return 1;
        }
        scene.Unload();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "viewer: %s\n", e.what());
        return 1;
    }
}

}  // namespace viewer
