// Feeds arbitrary bytes to the content loader as a scene, a template or a data asset file, over the
// real content folder (so that templates and assets the bytes name are loaded too) with every type the
// game and the toolkit register. It must never crash, hang or run out of stack, and must refuse only
// with a ContentError: any other exception escapes and is reported.
//
// The form follows the bytes, as the loaders' callers see it: a JSON object with "objects" is built as
// a scene, one with "root" as a template, anything else as a data asset.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "blockmap/scene/Registration.h"
#include "engine/content/AssetStore.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "game/Registration.h"

using namespace firebrigade;

namespace {

struct Loader {
    Loader() : store(FB_CONTENT_DIR) {
        RegisterGameTypes();
        VimbleMapEditor::Core::RegisterVimbleSceneTypes();
    }
    engine::Engine engine;
    engine::content::AssetStore store;
    engine::Scene scratch{nullptr, "fuzz templates"};
};

void Load(Loader& loader, std::string_view text) {
    const engine::Json json = engine::content::ParseJsonText(text, "fuzz.json");
    if (json.is_object() && json.contains("objects")) {
        engine::content::BuildScene(loader.engine, json, "fuzz.json", loader.store);
    } else if (json.is_object() && json.contains("root")) {
        engine::SceneObject& root = engine::content::BuildObjectTree(loader.scratch, json["root"], nullptr,
                                                                     "fuzz.json", loader.store);
        loader.scratch.DestroyImmediate(&root);
    } else {
        loader.store.FromJson(json, "fuzz.json");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Loader* loader = new Loader;  // kept for the whole run: its store caches what it loaded
    static engine::LogCapture quiet;     // warnings of repaired values are expected, not news
    try {
        Load(*loader, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const engine::ContentError&) {
    }
    quiet.Clear();
    return 0;
}
