#pragma once
// A list of handlers for one callback of the ad-mediation stand-in. Subscribers keep the token to
// unsubscribe; handlers added or removed while the callback runs take effect from the next call.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class AdCallback {
  public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler handler) {
        handlers_.emplace_back(++last_, std::move(handler));
        return last_;
    }
    void Remove(Token token) {
        std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
    }
    void Clear() { handlers_.clear(); }
    std::size_t Count() const { return handlers_.size(); }

    void Invoke(const Args&... args) const {
        const auto snapshot = handlers_;
        for (const auto& entry : snapshot)
            entry.second(args...);
    }

  private:
    std::vector<std::pair<Token, Handler>> handlers_;
    Token last_ = 0;
};

}  // namespace engine
