/*
 * Runs one shared generator state that Seed and SetState replace and each draw advances through
 * NextUInt. Results depend on the order of draws, so an added or removed draw shifts the values
 * after it; GetState and SetState let a stretch be replayed. No lock is taken.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {

uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

Random::State Seeded(int32_t seed) {
    uint32_t x = static_cast<uint32_t>(seed);
    Random::State st{};
    for (auto& word : st.s) {
        uint32_t z = (x += 0x9E3779B9u);
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        word = z ^ (z >> 16);
    }
    return st;
}

Random::State& Current() {
    static Random::State state = Seeded(0);
    return state;
}

}  // namespace

void Random::Seed(int32_t seed) {
    Current() = Seeded(seed);
}

uint32_t Random::NextUInt() {
    auto& s = Current().s;
    const uint32_t result = Rotl(s[1] * 5u, 7) * 9u;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

float Random::Unit() {
    // The top 24 bits fit a float exactly, so the largest draw gives exactly 1.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

int32_t Random::Between(int32_t minInclusive, int32_t maxExclusive) {
    // An empty range returns without a draw, so the state does not advance.
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t range = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    uint64_t m = static_cast<uint64_t>(NextUInt()) * range;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < range) {
        // Equals 2^32 % range. For range 6 it is 4, so products with a low part of 0 to 3 are
        // drawn again.
        const uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextUInt()) * range;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int32_t>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(m >> 32));
}

float Random::Between(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Random::Unit();
}

Random::State Random::GetState() {
    return Current();
}
void Random::SetState(const State& state) {
    Current() = state;
}

}  // namespace engine
