#pragma once
// Random identifiers for devices, sessions and events.

#include <string>
#include <string_view>

namespace engine {

class RandomId {
  public:
    // 128 random bits as 32 lower-case hexadecimal digits. Drawn from the system's entropy source on
    // every call, so a forked process never repeats its parent's ids.
    static std::string Hex128();

    // True when `text` is exactly 32 hexadecimal digits (either case).
    static bool IsHex128(std::string_view text);
};

}  // namespace engine
