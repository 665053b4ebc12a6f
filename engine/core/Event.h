#pragma once
// An ordered list of parameterless handlers. Raising an event with no handler does nothing.
// Handlers added or removed while the event is being raised take effect from the next raise.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Event {
  public:
    using Handler = std::function<void()>;
    using Token = uint64_t;

    Token Add(Handler handler) {
        handlers_.push_back({++lastToken_, std::move(handler)});
        return lastToken_;
    }
    Token operator+=(Handler handler) { return Add(std::move(handler)); }
    void Remove(Token token) {
        std::erase_if(handlers_, [token](const Entry& e) { return e.token == token; });
    }
    void Clear() { handlers_.clear(); }
    size_t Count() const { return handlers_.size(); }

    void Invoke() const {
        const auto snapshot = handlers_;
        for (const auto& entry : snapshot)
            entry.handler();
    }
    void operator()() const { Invoke(); }

  private:
    struct Entry {
        Token token;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    Token lastToken_ = 0;
};

}  // namespace engine
