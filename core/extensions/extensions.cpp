#include "core/extensions/extensions.h"

#include <climits>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/random.h"

#include "platform/engine/log.h"

namespace {

uint8_t ScaleChannel(uint8_t channel, float f) {
    const float product = static_cast<float>(channel) * f;
    if (!std::isfinite(product)) return 0;
    // The low 8 bits of the truncated integer, worked out in double so products beyond the int
    // range stay defined (those floats are all multiples of 256, so their low bits are 0).
    double low = std::fmod(std::trunc(static_cast<double>(product)), 256.0);
    if (low < 0.0) low += 256.0;
    return static_cast<uint8_t>(low);
}

}  // namespace

int Extensions::Mod(int a, int n) {
    if (n == 0) throw std::out_of_range("(a mod 0) is undefined.");
    // Any a is a multiple of 1 and -1; answering here also spares INT_MIN % -1, which overflows.
    if (n == 1 || n == -1) return 0;
    const int remainder = a % n;
    // A remainder of the other sign moves by n; it cannot overflow, as the two differ in sign.
    return (remainder != 0 && (remainder < 0) != (n < 0)) ? remainder + n : remainder;
}

float Extensions::GetNegativeEulerAngles(float eulerAngle) {
    return eulerAngle > 180.0f ? eulerAngle - 360.0f : eulerAngle;
}

int Extensions::NumOfZeroes(int n) {
    int zeroes = 0;
    for (; n > 0; n /= 10) {
        if (n % 10 == 0) ++zeroes;
    }
    return zeroes;
}

Extensions::Color32 Extensions::Multiply(Color32 color, float f) {
    return Color32(ScaleChannel(color.r, f), ScaleChannel(color.g, f), ScaleChannel(color.b, f),
                   ScaleChannel(color.a, f));
}

Extensions::Color32 Extensions::Add(Color32 color1, Color32 color2) {
    auto sum = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) & 0xFF); };
    return Color32(sum(color1.r, color2.r), sum(color1.g, color2.g), sum(color1.b, color2.b), sum(color1.a, color2.a));
}

void Extensions::CryptoBytes(std::span<std::byte> out) { engine::CryptoRandom::Fill(out); }

engine::Coroutine Extensions::Invoke(engine::Component& owner, std::function<void()> action, float delaySeconds) {
    return owner.Invoke(std::move(action), delaySeconds);
}

engine::Transform& Extensions::DestroyAllChildren(engine::Transform& target) {
    if (engine::Engine* e = engine::Engine::Current()) {
        for (engine::Transform* child : target.children()) e->Destroy(&child->gameObject());
    }
    return target;
}

engine::Transform& Extensions::DestroyImmediateAllChildren(engine::Transform& target) {
    engine::Engine* e = engine::Engine::Current();
    while (e && target.childCount() > 0) e->DestroyImmediate(&target.GetChild(0)->gameObject());
    return target;
}

size_t Extensions::DrawBelow(size_t n, const ByteSource& source) {
    const uint64_t count = n;
    // Fewest bytes whose values cover 0 .. n-1.
    size_t bytes = 1;
    while (bytes < sizeof(uint64_t) && ((count - 1) >> (8 * bytes)) != 0) ++bytes;
    const uint64_t mask = bytes == sizeof(uint64_t) ? UINT64_MAX : (uint64_t{1} << (8 * bytes)) - 1;
    // Accept [0, maxAccept]: a whole number of copies of [0, n), so every index is equally likely.
    const uint64_t spare = (mask % count + 1) % count;  // 2^(8*bytes) mod n
    const uint64_t maxAccept = mask - spare;
    std::array<std::byte, sizeof(uint64_t)> buffer{};
    for (;;) {
        source(std::span(buffer.data(), bytes));
        uint64_t x = 0;
        for (size_t i = 0; i < bytes; ++i) x |= uint64_t{std::to_integer<uint8_t>(buffer[i])} << (8 * i);
        if (x <= maxAccept) return static_cast<size_t>(x % count);
    }
}

bool Extensions::IndicesInRange(size_t count, int indexA, int indexB) {
    const auto inside = [count](int index) { return index >= 0 && static_cast<size_t>(index) < count; };
    if (inside(indexA) && inside(indexB)) return true;
    engine::Debug::LogWarning("Extensions: cannot swap items " + std::to_string(indexA) + " and " +
                              std::to_string(indexB) + " of a list of " + std::to_string(count) +
                              ", list left unchanged");
    return false;
}
