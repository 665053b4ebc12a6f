#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/JsonFwd.h"

namespace engine {

class Object;

// What the reader of a file knows: where it is (for messages) and how to resolve references.
class ReadContext {
  public:
    virtual ~ReadContext() = default;
    // {"ref": "id"} → an object of the same file; {"asset": "path"} → a template root (SceneObject)
    // or a data asset. Throws ContentError for what cannot be resolved.
    virtual Object* ResolveReference(const Json& value) = 0;
    // Runs `fn` once every object of the file exists (references may point forward).
    virtual void Defer(std::function<void()> fn) = 0;
    // Resolves a reference value once every object of the file exists and hands what it names to
    // `assign(field, target, ctx)`, with the location where the value was read (for its messages).
    using AssignReference = void (*)(void* field, Object* target, ReadContext& ctx);
    void DeferReference(const Json& value, void* field, AssignReference assign);
    [[noreturn]] void Fail(const std::string& message) const;
    // Logs a warning at the current location the first time `kind` comes up while this file is read:
    // one line per kind of repair and file, naming the first place it was made.
    void WarnOnce(const std::string& kind, const std::string& message);

    // The location stack for messages: "file.json: object 'A/B': component 'X': field 'y[2]'".
    std::string Where() const;
    std::vector<std::string> location;

    struct Scope {
        Scope(ReadContext& c, std::string part) : ctx(c) { ctx.location.push_back(std::move(part)); }
        ~Scope() { ctx.location.pop_back(); }
        ReadContext& ctx;
    };

  private:
    std::vector<std::string> warned_;
};

}  // namespace engine
