#pragma once
// The API keys a collector accepts. A presented key is compared with every configured one in time that
// depends on neither its content nor its length: each is hashed first and the digests are compared in
// constant time, all of them, without stopping at a match. Only the digests are kept.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/collector/CollectorConfig.h"

namespace collector {

class ApiKeys {
  public:
    explicit ApiKeys(const std::vector<ApiKeyEntry>& keys);

    // The name of the configured key equal to `presented`, or nothing.
    std::optional<std::string> Match(std::string_view presented) const;

  private:
    using Digest = std::array<unsigned char, 32>;
    static Digest Hash(std::string_view text);

    std::vector<std::pair<std::string, Digest>> keys_;
};

}  // namespace collector
