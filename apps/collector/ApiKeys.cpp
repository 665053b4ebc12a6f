/*
 * Keeps a digest for each configured key and looks a presented key up by hashing it the same way
 * and scanning the whole list.
 */
#include "apps/collector/ApiKeys.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace collector {

ApiKeys::ApiKeys(const std::vector<ApiKeyEntry>& keys) {
    for (const auto& entry : keys)
        keys_.emplace_back(entry.name, Hash(entry.key));
}

ApiKeys::Digest ApiKeys::Hash(std::string_view text) {
    Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size())
        throw std::runtime_error("SHA-256 is not available");
    return digest;
}

std::optional<std::string> ApiKeys::Match(std::string_view presented) const {
    const Digest digest = Hash(presented);
    std::size_t found = keys_.size();
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        // Every digest is compared; the index is taken without a branch on the result.
        const std::size_t equal = CRYPTO_memcmp(digest.data(), keys_[i].second.data(), digest.size()) == 0;
        // With three keys and a match at index 1, found goes 3, 3, 1, 1, so a value still equal to
        // keys_.size() means no match.
        found = equal * i + (1 - equal) * found;
    }
    // The empty text is turned away only here, after the same work as for other input.
    if (presented.empty() || found == keys_.size()) return std::nullopt;
    return keys_[found].first;
}

}  // namespace collector
