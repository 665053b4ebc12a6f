/*
 * Reads the progress file, condenses a running scene into one number and announces scenes and
 * level outcomes as texts. Check feeds a Digest in a fixed order, so recorder and replayer get
 * equal numbers from equal states. WatchMarks hooks into scene loading and, for a scene with a
 * level, into that level's win and loss events.
 */
#include "game/autoplay/PlayState.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/BitCast.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/gui/ScopedHook.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/flow/SaveLoad.h"
#include "game/hazards/Fire.h"
#include "game/level/Level.h"

namespace firebrigade {

namespace {

// FNV-1a 32 over the values it is given.
class Digest {
  public:
    // Takes the bytes from the lowest up, whatever the machine's byte order: 0x0102 goes in as 02,
    // 01, 00, 00.
    void Add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h_ ^= (v >> (8 * i)) & 0xFF;
            h_ *= 16777619u;
        }
    }
    void Add(int v) { Add(static_cast<uint32_t>(v)); }
    // Keeps the low 32 bits, so the result does not depend on the width of size_t.
    void Add(size_t v) { Add(static_cast<uint32_t>(v)); }
    void Add(bool v) { Add(v ? 1u : 0u); }
    // Works on the bit pattern, with no tolerance: the smallest change in a position counts, and
    // 0.0 differs from -0.0.
    void Add(float v) { Add(engine::BitCast<uint32_t>(v)); }
    void Add(const engine::Vector3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    uint32_t value() const { return h_; }

  private:
    uint32_t h_ = 2166136261u;
};

}  // namespace

const std::vector<std::string>& PlayState::DataFileNames() {
    // Drops the constant's first character, leaving the name that ReadDataFile joins to the data
    // folder.
    static const std::vector<std::string> names{std::string(SaveLoad::kFileName).substr(1)};
    return names;
}

engine::DurableFile::ReadResult PlayState::ReadDataFile(const std::string& name) {
    return engine::DurableFile::Read(std::filesystem::path(engine::Application::DataFolder()) / name,
                                     SaveLoad::kMaxFileSize);
}

std::map<std::string, std::string> PlayState::DataFiles() {
    std::map<std::string, std::string> files;
    // A file that fails to read is left out just like a missing one; callers that must tell the
    // two apart use ReadDataFile.
    for (const std::string& name : DataFileNames())
        if (auto read = ReadDataFile(name); read.ok()) files[name] = std::move(read.bytes);
    return files;
}

// The order and choice of values are part of what a recording holds: changing either gives other
// numbers for the same play, and older recordings would then appear to diverge. A scene without a
// level is known by its build index alone.
uint32_t PlayState::Check(const engine::Scene& scene) {
    Digest d;
    d.Add(scene.buildIndex());
    const Level* level = scene.FindComponent<Level>();
    if (!level) return d.value();
    d.Add(level->levelCount);
    d.Add(level->Fires().size());
    d.Add(level->Hostages().size());
    d.Add(level->Cats().size());
    d.Add(level->moneyCount);
    d.Add(level->LvlFinishedSuccess());
    d.Add(level->LvlFinishedUnsuccess());
    if (const FollowedObject* engine = level->followedObject.Get()) d.Add(engine->transform().position());
    if (const Firemen* crew = level->firemen.Get())
        for (const auto& man : crew->firemen)
            if (man) d.Add(man->transform().position());
    for (const auto& fire : level->Fires())
        if (fire && fire->particleSystem) d.Add(fire->particleSystem->localScale().x);
    return d.value();
}

std::unique_ptr<engine::ScopedHook> PlayState::WatchMarks(engine::Engine& engine,
                                                          std::function<void(const std::string&)> mark) {
    // The level's handlers outlive the hook if its scene does; they hold the sink weakly.
    auto sink = std::make_shared<std::function<void(const std::string&)>>(std::move(mark));
    return std::make_unique<engine::ScopedHook>(engine.sceneLoadedHooks, [sink](engine::Scene& scene) {
        (*sink)("scene " + std::to_string(scene.buildIndex()) + " opened: " + scene.name());
        Level* level = scene.FindComponent<Level>();
        if (!level) return;
        const std::string name = "level " + std::to_string(level->levelCount);
        (*sink)(name + " started");
        // The hook's own lambda has the lasting reference to the sink. Once the hook is gone,
        // lock() gives null and a late win or loss is dropped instead of calling into a destroyed
        // recorder or replayer.
        std::weak_ptr<std::function<void(const std::string&)>> weak = sink;
        level->OnWin += [weak, name] {
            if (auto s = weak.lock()) (*s)(name + " won");
        };
        level->OnLoose += [weak, name] {
            if (auto s = weak.lock()) (*s)(name + " lost");
        };
    });
}

}  // namespace firebrigade
