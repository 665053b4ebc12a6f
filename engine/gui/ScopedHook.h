#pragma once
// Adds a hook to one of the engine's hook lists and takes it out again when it goes, so that a pass
// that ends (a window closing, a test's fixture) leaves no call into freed memory behind.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class ScopedHook {
  public:
    ScopedHook(std::vector<Engine::Hook>& list, std::function<void(Scene&)> fn)
        : list_(&list), id_(NextId()) {
        list.push_back(Tagged{id_, std::move(fn)});
    }
    ~ScopedHook() {
        if (!list_) return;
        std::erase_if(*list_, [this](const Engine::Hook& h) {
            const Tagged* t = h.target<Tagged>();
            return t && t->id == id_;
        });
    }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

  private:
    struct Tagged {
        uint64_t id;
        std::function<void(Scene&)> fn;
        void operator()(Scene& s) const { fn(s); }
    };
    static uint64_t NextId() {
        static uint64_t next = 0;
        return ++next;
    }
    std::vector<Engine::Hook>* list_;
    uint64_t id_;
};

}  // namespace engine
