#pragma once
// What a play recording takes of the game, shared by PlayRecorder and PlayReplayer: the data-folder
// files a play reads and changes, a check value of the running scene, and the marks of a play's
// outcome.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DurableFile.h"
#include "engine/core/Engine.h"

namespace engine {
class ScopedHook;
}

namespace firebrigade {

class PlayState {
  public:
    // Frames between two check values.
    static constexpr uint64_t kCheckEvery = 30;

    // The data folder's files a play depends on (the progress file), by name.
    static const std::vector<std::string>& DataFileNames();
    // Those of them that exist in the data folder now, with their bytes (read as the store reads
    // them: regular files only, up to the store's size limit).
    static std::map<std::string, std::string> DataFiles();
    // One of them, read the same way.
    static engine::DurableFile::ReadResult ReadDataFile(const std::string& name);

    // A digest of where the play stands in `scene`: the scene, the level's lists, money and
    // outcome, the fire engine's and the crew's placement and the fires' sizes.
    static uint32_t Check(const engine::Scene& scene);

    // Calls `mark` with "scene N opened: NAME" for every scene the engine opens, then "level N
    // started" when it holds a level, and "level N won" / "level N lost" when that level ends, for
    // as long as the returned hook lives.
    static std::unique_ptr<engine::ScopedHook> WatchMarks(engine::Engine& engine,
                                                          std::function<void(const std::string&)> mark);
};

}  // namespace firebrigade
