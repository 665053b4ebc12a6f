#pragma once

#include <unordered_map>

namespace engine {

class Object;

// Maps originals to copies while an object tree is copied.
class CloneContext {
  public:
    std::unordered_map<const Object*, Object*> map;
    Object* Map(Object* original) const {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

}  // namespace engine
