#pragma once
// The map being edited, kept in a folder after every change so that a run that ends without saving
// (a page reloaded or closed, the program stopped) goes on from it. The folder holds map.vmap (the
// compact stored form) and session.json: {"saveTarget": where Save writes, "unsaved": whether the
// map holds edits that were never saved}. Each file is replaced whole (engine::DurableFile), the notes
// after the map; a map whose notes are missing or damaged still comes back, to be saved as map.json
// and counted as unsaved. The undo history is not kept.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace VimbleMapEditor::Core {
class VimbleMap;
}

namespace vimble::studio {

class StudioSession {
  public:
    explicit StudioSession(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path MapFile() const { return folder_ / "map.vmap"; }
    std::filesystem::path NotesFile() const { return folder_ / "session.json"; }

    struct Kept {
        std::unique_ptr<VimbleMapEditor::Core::VimbleMap> map;
        std::filesystem::path saveTarget = "map.json";
        bool unsaved = true;
    };
    // What the folder holds, or nothing when it holds no map. A map that cannot be read is moved
    // aside (`map.vmap.corrupt-<time>`) and said in the log: a damaged session must not keep the
    // studio from starting.
    std::optional<Kept> Read() const;
    // Replaces what the folder holds (making the folder when it is missing). False, with the reason
    // in `error`, when a file could not be written.
    bool Write(const VimbleMapEditor::Core::VimbleMap& map, const std::filesystem::path& saveTarget,
               bool unsaved, std::string* error = nullptr);
    // How often Write succeeded.
    uint64_t writes() const { return writes_; }

  private:
    std::filesystem::path folder_;
    uint64_t writes_ = 0;
};

}  // namespace vimble::studio
