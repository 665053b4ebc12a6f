#pragma once
// The process-wide pseudo-random generator shared by the game and the toolkit.
//
// Algorithm (fixed; maps and levels depend on it bit for bit):
//   state: four uint32 words s0..s3 (xoshiro128**).
//   Seed(seed): a SplitMix32 sequence started at (uint32)seed fills s0, s1, s2, s3 in that order;
//     SplitMix32 step: z = (x += 0x9E3779B9); z = (z ^ (z >> 16)) * 0x85EBCA6B;
//                      z = (z ^ (z >> 13)) * 0xC2B2AE35; return z ^ (z >> 16).
//   NextUInt(): result = rotl(s1 * 5, 7) * 9; t = s1 << 9; s2 ^= s0; s3 ^= s1; s1 ^= s2; s0 ^= s3;
//     s2 ^= t; s3 = rotl(s3, 11).
//   Unit(): (NextUInt() >> 8) / 16777215.0f, a float in [0, 1] with both ends reachable.
//   Between(min, max): min when max <= min; otherwise min + the top 32 bits of NextUInt() * (max - min)
//     taken as a 64-bit product, with Lemire's rejection of the biased low part, so every int in
//     [min, max) is equally likely.
//   Between(minf, maxf): minf + (maxf - minf) * Unit().
// Before the first Seed the generator behaves as if seeded with 0.

#include <cstdint>

namespace engine {

class Random {
  public:
    struct State {
        uint32_t s[4];
        bool operator==(const State&) const = default;
    };

    static void Seed(int32_t seed);
    static float Unit();
    static int32_t Between(int32_t minInclusive, int32_t maxExclusive);
    static float Between(float minInclusive, float maxInclusive);
    static uint32_t NextUInt();

    static State GetState();
    static void SetState(const State& state);
};

}  // namespace engine
