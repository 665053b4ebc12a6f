/*
 * Fills a generator's fields from a JSON file through the engine's reflection data, and turns the
 * settings the generator reports as clamped into messages for a user. Called after Read,
 * ClampNotes speaks of the values the file gave.
 */
#include "GeneratorSettingsFile.h"

#include <fmt/format.h>

#include "blockmap/core/VimbleGenerator.h"
#include "engine/content/AssetStore.h"
#include "engine/content/FileContext.h"
#include "engine/core/Reflection.h"

void GeneratorSettingsFile::Read(const std::filesystem::path& file,
                                 VimbleMapEditor::Core::VimbleGenerator& generator,
                                 engine::content::AssetStore& store) {
    const std::string name = file.string();
    const engine::Json json = engine::content::ParseJsonFile(file, name);
    engine::content::FileContext ctx(name, store);
    if (!json.is_object()) ctx.Fail("a settings file holds one JSON object of generator fields");
    const auto& type = engine::ComponentType::Of<VimbleMapEditor::Core::VimbleGenerator>();
    // The void pointer holds the address of the Component base, which may differ from the
    // generator's own, so the inner cast must stay.
    engine::ReadFields(type.Fields(), static_cast<void*>(static_cast<engine::Component*>(&generator)), json,
                       ctx, "VimbleGenerator");
    // Comes after ReadFields, which is what can leave deferred work in ctx.
    ctx.RunDeferred();
}

std::vector<std::string> GeneratorSettingsFile::ClampNotes(
    const std::string& file, const VimbleMapEditor::Core::VimbleGenerator& generator) {
    std::vector<std::string> notes;
    for (const auto& c : generator.ClampedSettings())
        notes.push_back(
            fmt::format("{}: {} is {}, outside {}: {} is used", file, c.field, c.stored, c.range, c.used));
    return notes;
}
