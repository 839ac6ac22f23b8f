#pragma once
// Colours: `Color` holds float channels (normally 0..1, larger for bright lights), `Color32`
// eight-bit channels as textures store them. A default Color is all zero, transparent black;
// the named colours are opaque except Clear.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Color;

struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}

    // Each channel divided by 255.
    constexpr Color ToColor() const;
    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }

    // Each channel clamped to 0..1, scaled to 0..255 and rounded to the nearest step.
    Color32 ToColor32() const { return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

    // Same colour, other alpha.
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
    friend constexpr Color operator+(const Color& x, const Color& y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend constexpr Color operator-(const Color& x, const Color& y) {
        return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
    }
    // Component-wise: tinting one colour by another.
    friend constexpr Color operator*(const Color& x, const Color& y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    friend constexpr Color operator*(const Color& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
    friend constexpr Color operator*(float s, const Color& c) { return c * s; }

private:
    static uint8_t ToByte(float channel) {
        const float clamped = channel > 0.0f ? (channel < 1.0f ? channel : 1.0f) : 0.0f;  // NaN -> 0
        return static_cast<uint8_t>(std::lround(clamped * 255.0f));
    }
};

constexpr Color Color32::ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// Every channel, alpha included; t clamped to [0, 1].
constexpr Color Lerp(const Color& x, const Color& y, float t) {
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    return x + (y - x) * t;
}
constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) { return x + (y - x) * t; }

// "#RRGGBB", or "#RRGGBBAA" when withAlpha; upper-case digits.
inline std::string ToHex(const Color32& c, bool withAlpha = false) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "#";
    auto put = [&](uint8_t v) {
        out += kDigits[v >> 4];
        out += kDigits[v & 0xF];
    };
    put(c.r);
    put(c.g);
    put(c.b);
    if (withAlpha) put(c.a);
    return out;
}
inline std::string ToHex(const Color& c, bool withAlpha = false) { return ToHex(c.ToColor32(), withAlpha); }

// Reads "#RRGGBB" (opaque) or "#RRGGBBAA", digits in either case. Anything else — no '#', other
// lengths, other characters — gives nullopt.
inline std::optional<Color32> Color32FromHex(std::string_view text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    auto digit = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    uint8_t channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = digit(text[i + 1]);
        const int lo = digit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Color32(channels[0], channels[1], channels[2], channels[3]);
}
inline std::optional<Color> FromHex(std::string_view text) {
    const std::optional<Color32> c = Color32FromHex(text);
    if (!c) return std::nullopt;
    return c->ToColor();
}

// Hue, saturation and value, each 0..1 (hue 1 is red again).
struct Hsv {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
};

// The hue wraps (1.25 is 0.25); saturation and value are clamped to 0..1. Alpha is 1.
inline Color HsvToRgb(float h, float s, float v) {
    s = s > 0.0f ? (s < 1.0f ? s : 1.0f) : 0.0f;
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    float sector = std::isfinite(h) ? (h - std::floor(h)) * 6.0f : 0.0f;
    if (sector >= 6.0f) sector = 0.0f;
    const int i = static_cast<int>(sector);
    const float f = sector - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0: return {v, t, p, 1.0f};
        case 1: return {q, v, p, 1.0f};
        case 2: return {p, v, t, 1.0f};
        case 3: return {p, q, v, 1.0f};
        case 4: return {t, p, v, 1.0f};
        default: return {v, p, q, 1.0f};
    }
}
inline Color HsvToRgb(const Hsv& hsv) { return HsvToRgb(hsv.h, hsv.s, hsv.v); }

// Alpha is ignored. Greys have hue 0; black has saturation 0.
inline Hsv RgbToHsv(const Color& c) {
    const float max = std::fmax(c.r, std::fmax(c.g, c.b));
    const float min = std::fmin(c.r, std::fmin(c.g, c.b));
    const float delta = max - min;
    Hsv out;
    out.v = max;
    out.s = max > 0.0f ? delta / max : 0.0f;
    if (!(delta > 0.0f)) return out;
    float h;
    if (max == c.r) {
        h = (c.g - c.b) / delta;
    } else if (max == c.g) {
        h = 2.0f + (c.b - c.r) / delta;
    } else {
        h = 4.0f + (c.r - c.g) / delta;
    }
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
    out.h = h;
    return out;
}

}  // namespace engine
