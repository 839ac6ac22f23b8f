#include "core/security/offset_source.h"

#include <chrono>
#include <random>

namespace Security {
namespace {

// splitmix64: tiny, well mixed, and the same sequence on every platform.
class OffsetGenerator {
public:
    explicit OffsetGenerator(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A non-negative 31-bit integer.
    int32_t NextNonNegative() { return static_cast<int32_t>(Next() >> 33); }

    // An integer in [minInclusive, maxExclusive); the modulo bias over a 64-bit draw is far below
    // anything a mask could notice.
    int32_t Range(int32_t minInclusive, int32_t maxExclusive) {
        const auto span = static_cast<uint64_t>(int64_t{maxExclusive} - int64_t{minInclusive});
        return static_cast<int32_t>(int64_t{minInclusive} + static_cast<int64_t>(Next() % span));
    }

private:
    uint64_t state_;
};

}  // namespace

int32_t DrawFixedOffset(int32_t typeSeed) {
    // The type's seed starts a first generator whose first draw seeds the one that picks the mask.
    OffsetGenerator first(static_cast<uint64_t>(typeSeed));
    OffsetGenerator second(static_cast<uint64_t>(first.NextNonNegative()));
    return second.Range(kMinOffset, kMaxOffset);
}

int32_t DrawVaryingOffset() {
    std::random_device entropy;
    const auto clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t seed = (uint64_t{entropy()} << 32 | entropy()) ^ clock;
    return OffsetGenerator(seed).Range(kMinOffset, kMaxOffset);
}

}  // namespace Security
