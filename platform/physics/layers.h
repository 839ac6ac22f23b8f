#pragma once
// Private to tw_physics: layer names and the collision matrix, kept per engine so every engine
// (and every test) starts from the defaults.

#include <array>
#include <cstdint>
#include <string>

namespace physics::detail {

struct LayerSettings {
    LayerSettings();
    std::array<std::string, 32> names;
    std::array<uint32_t, 32> collides;  // bit b of entry a: layers a and b collide
};

LayerSettings& Layers();

inline bool LayersCollide(int a, int b) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (Layers().collides[size_t(a)] & (1u << uint32_t(b))) != 0;
}

}  // namespace physics::detail
