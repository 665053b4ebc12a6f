/*
 * Keeps the edited map and its notes as two files in one folder and brings them back. Write makes
 * the folder, saves the map, then the notes, and stops at the first step that fails. Read goes the
 * same way round: without a readable map there is no session, while bad notes only cost what they
 * would have said. Failures end as a log line or a returned reason, not as an exception from the
 * map or notes readers.
 */
#include "StudioSession.h"

#include <fmt/format.h>

#include <system_error>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Json.h"
#include "engine/core/JsonParser.h"
#include "engine/core/Log.h"

namespace vimble::studio {

using namespace VimbleMapEditor::Core;

std::optional<StudioSession::Kept> StudioSession::Read() const {
    std::error_code ec;
    if (!std::filesystem::exists(MapFile(), ec)) return std::nullopt;
    Kept kept;
    try {
        kept.map = VimbleMapBinary::Load(MapFile());
    } catch (const std::exception& e) {
        // Moving the damaged file frees its name, so the next Write does not replace it and the
        // next start does not stumble over it. An empty path means the move failed, with the
        // reason in error.
        std::string error;
        const std::filesystem::path aside = engine::DurableFile::KeepAside(MapFile(), &error);
        engine::Log::Warning(fmt::format(
            "the kept session could not be read ({}); {}", e.what(),
            aside.empty() ? "it could not be moved aside: " + error : "moved aside to " + aside.string()));
        return std::nullopt;
    }
    // The notes are a convenience: without them the map still comes back, counted as unsaved.
    try {
        if (std::filesystem::exists(NotesFile(), ec)) {
            const engine::Json notes = engine::JsonParser::ParseFile(NotesFile(), NotesFile().string());
            if (notes.is_object()) {
                // Each note is checked by itself: a wrong type or an empty saveTarget leaves the
                // default from Kept.
                if (auto t = notes.find("saveTarget");
                    t != notes.end() && t->is_string() && !t->get<std::string>().empty())
                    kept.saveTarget = t->get<std::string>();
                if (auto u = notes.find("unsaved"); u != notes.end() && u->is_boolean())
                    kept.unsaved = u->get<bool>();
            }
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(
            fmt::format("the kept session's notes could not be read ({}); the map is kept", e.what()));
    }
    return kept;
}

// The map is already replaced when the notes fail, so false does not mean an unchanged folder.
bool StudioSession::Write(const VimbleMap& map, const std::filesystem::path& saveTarget, bool unsaved,
                          std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        if (error) *error = fmt::format("{}: cannot make the folder: {}", folder_.string(), ec.message());
        return false;
    }
    try {
        VimbleMapBinary::Save(map, MapFile());
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    engine::Json notes = engine::Json::object();
    notes["saveTarget"] = saveTarget.string();
    notes["unsaved"] = unsaved;
    if (!engine::DurableFile::Write(NotesFile(), notes.dump(2) + "\n", engine::DurableFile::kDefaultMode,
                                    error))
        return false;
    ++writes_;
    return true;
}

}  // namespace vimble::studio
