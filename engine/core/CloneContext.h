#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

class Object;

// Maps originals to copies while an object tree is copied. A copied tree is mostly a handful of
// objects: the pairs sit in one flat list, searched in turn while short and sorted once the tree is
// whole (Seal) when long.
class CloneContext {
  public:
    void Add(const Object* original, Object* copy) {
        pairs_.emplace_back(original, copy);
        sorted_ = false;
    }
    // Called once every pair is in, before the first Map.
    void Seal() {
        if (pairs_.size() <= kScanned) return;
        std::sort(pairs_.begin(), pairs_.end(),
                  [](const Pair& a, const Pair& b) { return a.first < b.first; });
        sorted_ = true;
    }
    // The copy of `original`, or `original` itself when it is not part of the copied tree.
    Object* Map(Object* original) const {
        if (sorted_) {
            const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), original,
                                             [](const Pair& p, const Object* o) { return p.first < o; });
            return it != pairs_.end() && it->first == original ? it->second : original;
        }
        for (const Pair& p : pairs_)
            if (p.first == original) return p.second;
        return original;
    }
    size_t size() const { return pairs_.size(); }
    // Empties the context, keeping its storage for the next copy.
    void Clear() {
        pairs_.clear();
        sorted_ = false;
    }

  private:
    using Pair = std::pair<const Object*, Object*>;
    static constexpr size_t kScanned = 24;
    std::vector<Pair> pairs_;
    bool sorted_ = false;
};

}  // namespace engine
