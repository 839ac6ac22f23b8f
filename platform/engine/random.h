#pragma once
// Random numbers: a small seeded generator for the game (deterministic for a seed) and the
// operating system's cryptographic source for what must not be predictable.

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

// xoshiro128** seeded through splitmix64: fast, small, the same sequence on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed = 0x7461726E77696Bull);
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Non-negative 31-bit integer.
    int32_t Next();
    // Integer in [minInclusive, maxExclusive); answers minInclusive when the range is empty.
    int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    float Value();

private:
    uint32_t s_[4];
};

// Bytes from OpenSSL's CSPRNG. Fails only when the system source is broken, which is fatal.
class CryptoRandom {
public:
    static void Fill(std::span<std::byte> out);
    static uint8_t Byte();
};

}  // namespace engine
