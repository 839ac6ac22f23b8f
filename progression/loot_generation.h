#pragma once
// The draws a box's cards are dealt with. The game deals from the engine's seeded generator, so
// a headless run with a given seed repeats its cards; tests script the draws.

#include <cstdint>

#include "platform/engine/random.h"

class LootDraws {
public:
    virtual ~LootDraws() = default;
    // A value in [0, 1], both ends possible.
    virtual float Value() = 0;
    // min ... max - 1; min when max <= min.
    virtual int Range(int min, int max) = 0;
};

class RngLootDraws final : public LootDraws {
public:
    explicit RngLootDraws(engine::Rng& rng) : rng_(rng) {}
    float Value() override { return rng_.Value(); }
    int Range(int min, int max) override { return rng_.Range(int32_t(min), int32_t(max)); }

private:
    engine::Rng& rng_;
};
