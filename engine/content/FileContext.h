#pragma once
// Reading one content file: where we are (for messages), the ids of its objects and the references
// that wait for every object to exist.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/content/AssetStore.h"
#include "engine/core/Json.h"
#include "engine/core/ReadContext.h"
#include "engine/core/WriteContext.h"

namespace engine::content {

// Appended to "unknown ... type" errors: what to do about a type no registration made known.
inline constexpr const char* kRegistrationHint =
    " (no registration made it known: the game's types are registered by RegisterGameTypes in "
    "game/Registration.cpp, an engine or toolkit module's by the Registration.cpp of its folder)";

class FileContext : public ReadContext {
  public:
    FileContext(std::string file, AssetStore& store) : file_(std::move(file)), store_(store) {
        location.push_back(file_);
    }

    Object* ResolveReference(const Json& value) override;
    void Defer(std::function<void()> fn) override { deferred_.push_back(std::move(fn)); }
    void RunDeferred();

    void RegisterId(const std::string& id, SceneObject& object);
    const std::string& file() const { return file_; }
    AssetStore& store() { return store_; }

  private:
    std::string file_;
    AssetStore& store_;
    std::map<std::string, SceneObject*, std::less<>> ids_;
    std::vector<std::function<void()>> deferred_;
};

// A reference can only be written when its target is a stored asset or an object of the tree being
// written (ids given by the writer).
class FileWriteContext : public WriteContext {
  public:
    explicit FileWriteContext(AssetStore& store) : store_(store) {}
    Json ReferenceTo(const Object* target) override;
    std::map<const Object*, std::string> ids;

  private:
    AssetStore& store_;
};

}  // namespace engine::content
