#include "platform/engine/random.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/engine/log.h"

namespace engine {
namespace {

uint64_t SplitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint32_t RotateLeft(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

Rng::Rng(uint64_t seed) { Seed(seed); }

void Rng::Seed(uint64_t seed) {
    // Two splitmix64 outputs fill the four state words, low half first. splitmix64 is a
    // bijection of its counter, so two consecutive outputs are never both zero and the state is
    // never the all-zero one xoshiro cannot leave.
    uint64_t state = seed;
    const uint64_t a = SplitMix64(state);
    const uint64_t b = SplitMix64(state);
    s_[0] = static_cast<uint32_t>(a);
    s_[1] = static_cast<uint32_t>(a >> 32);
    s_[2] = static_cast<uint32_t>(b);
    s_[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Rng::NextU32() {
    const uint32_t result = RotateLeft(s_[1] * 5u, 7) * 9u;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = RotateLeft(s_[3], 11);
    return result;
}

int32_t Rng::Next() { return static_cast<int32_t>(NextU32() >> 1); }

int32_t Rng::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t span = static_cast<uint32_t>(int64_t(maxExclusive) - int64_t(minInclusive));
    // Draws below 2^32 mod span would make the low results more likely; drop them.
    const uint32_t threshold = (0u - span) % span;
    uint32_t r;
    do {
        r = NextU32();
    } while (r < threshold);
    return static_cast<int32_t>(int64_t(minInclusive) + int64_t(r % span));
}

float Rng::Range(float minInclusive, float maxInclusive) {
    if (!(maxInclusive > minInclusive)) return minInclusive;
    const float t = Value();
    // Written as a blend so that huge spans do not overflow and both ends are reachable exactly.
    const float v = minInclusive * (1.0f - t) + maxInclusive * t;
    return std::clamp(v, minInclusive, maxInclusive);
}

float Rng::Value() {
    // 24 bits are all a float holds exactly; dividing by 2^24 - 1 (a correctly rounded division,
    // not a multiply by its reciprocal) makes 1 reachable and nothing above it.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

void CryptoRandom::Fill(std::span<std::byte> out) {
    while (!out.empty()) {
        const size_t chunk = std::min<size_t>(out.size(), INT_MAX);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(chunk)) != 1) {
            char reason[256];
            ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
            Debug::LogError(std::string("crypto random: the system random source failed (") + reason + "); stopping");
            std::abort();
        }
        out = out.subspan(chunk);
    }
}

uint8_t CryptoRandom::Byte() {
    std::byte b{};
    Fill(std::span<std::byte>(&b, 1));
    return static_cast<uint8_t>(b);
}

}  // namespace engine
