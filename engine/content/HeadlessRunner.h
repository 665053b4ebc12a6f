#pragma once
// Runs the engine without a window at a fixed frame time: the main program's --headless mode and the
// way tests load a scene (from the scene list, a file or a string) and step it.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/AssetStore.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"

namespace engine::content {

class HeadlessRunner {
  public:
    // Uses the default content store (Application::ContentFolder()) unless given one.
    explicit HeadlessRunner(AssetStore* store = nullptr);

    Engine& engine() { return engine_; }
    Scene& scene() { return engine_.scene(); }
    AssetStore& store() { return *store_; }

    // Reads the scene list (content-relative path) and opens scene `first`. Throws ContentError.
    void OpenSceneList(const std::string& listPath = "scenes.json", int first = 0);
    // Replaces the running scene with one built from a file or from JSON text, and wakes it.
    Scene& LoadSceneFile(const std::string& contentPath);
    Scene& LoadSceneText(std::string_view json, const std::string& name = "test scene");

    void Step(int frames = 1);
    // Steps until `done` returns true or `maxFrames` have run; returns the frames stepped.
    template <class Pred>
    int StepUntil(Pred&& done, int maxFrames) {
        int n = 0;
        while (n < maxFrames && !done()) {
            Step();
            ++n;
        }
        return n;
    }

    float frameTime = 1.0f / 60.0f;

  private:
    std::unique_ptr<AssetStore> ownStore_;
    AssetStore* store_;
    Engine engine_;
};

}  // namespace engine::content
