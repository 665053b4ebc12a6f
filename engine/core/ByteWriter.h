#pragma once
// Appends a stored form to a string: the counterpart of ByteReader (little-endian values, IEEE 754
// floats by their bits, varints of 7 bits a byte, low bits first).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/BitCast.h"

namespace engine {

class ByteWriter {
  public:
    explicit ByteWriter(std::string& out) : out_(out) {}

    template <class T>
    void Le(T value) {
        static_assert(std::is_integral_v<T>, "Le writes integers");
        const auto u = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out_.push_back(static_cast<char>(static_cast<std::uint8_t>(u >> (8 * i))));
    }
    void U8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void F32(float value) { Le(BitCast<std::uint32_t>(value)); }
    void Varint(std::uint64_t value) {
        while (value >= 0x80) {
            out_.push_back(static_cast<char>(static_cast<std::uint8_t>(value | 0x80)));
            value >>= 7;
        }
        out_.push_back(static_cast<char>(static_cast<std::uint8_t>(value)));
    }
    void Bytes(std::string_view bytes) { out_.append(bytes); }
    void Zeros(std::size_t n) { out_.append(n, '\0'); }

    // Overwrites the value written at `at` (a length known only once what it measures is written).
    template <class T>
    void PatchLe(std::size_t at, T value) {
        const auto u = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out_[at + i] = static_cast<char>(static_cast<std::uint8_t>(u >> (8 * i)));
    }

    std::size_t size() const { return out_.size(); }
    std::string& out() { return out_; }

  private:
    std::string& out_;
};

// FNV-1a, 64 bits: the checksum and fingerprint of the stored forms. Bytes may go in in any pieces.
class Fnv1a64 {
  public:
    static constexpr std::uint64_t kBasis = 0xCBF29CE484222325ull;

    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            hash_ ^= static_cast<std::uint8_t>(c);
            hash_ *= 0x100000001B3ull;
        }
    }
    std::uint64_t value() const { return hash_; }

    static std::uint64_t Of(std::string_view bytes) {
        Fnv1a64 h;
        h.Add(bytes);
        return h.value();
    }

  private:
    std::uint64_t hash_ = kBasis;
};

}  // namespace engine
