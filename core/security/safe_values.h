#pragma once
// The rest of the masked family beside SafeInt: a float, a bool and a text, each stored shifted
// by an offset kept beside it. Nothing in the game holds these yet; they share SafeInt's scheme
// and its JSON shape so a future field can use them without a new save format.

#include <cstdint>
#include <string>
#include <string_view>

namespace Security {

// A masked float. The mask is added in float arithmetic, so a real value keeps only the precision
// that `value` (real + offset) has: with an offset near 1000, 0.1 comes back within about 3e-5.
// Fine for what it would hold (multipliers, distances), not for exact fractions.
struct SafeFloat {
    float offset = 0.0f;  // the mask
    float value = 0.0f;   // real value + offset

    SafeFloat() = default;
    SafeFloat(float real);
    SafeFloat(int32_t real);

    float GetValue() const { return value - offset; }
    operator float() const { return GetValue(); }
    // Zeroes both fields (real value 0).
    void Dispose();

    SafeFloat& operator+=(SafeFloat rhs);
    SafeFloat& operator-=(SafeFloat rhs);
    SafeFloat& operator*=(SafeFloat rhs);
    SafeFloat& operator/=(SafeFloat rhs);
};

// Freshly masked results of float arithmetic on the real values (a zero divisor gives an infinity
// or NaN, as floats do).
SafeFloat operator+(SafeFloat a, SafeFloat b);
SafeFloat operator-(SafeFloat a, SafeFloat b);
SafeFloat operator*(SafeFloat a, SafeFloat b);
SafeFloat operator/(SafeFloat a, SafeFloat b);

inline SafeFloat operator+(SafeFloat a, float b) { return a + SafeFloat(b); }
inline SafeFloat operator-(SafeFloat a, float b) { return a - SafeFloat(b); }
inline SafeFloat operator*(SafeFloat a, float b) { return a * SafeFloat(b); }
inline SafeFloat operator/(SafeFloat a, float b) { return a / SafeFloat(b); }
inline SafeFloat operator+(float a, SafeFloat b) { return SafeFloat(a) + b; }
inline SafeFloat operator-(float a, SafeFloat b) { return SafeFloat(a) - b; }
inline SafeFloat operator*(float a, SafeFloat b) { return SafeFloat(a) * b; }
inline SafeFloat operator/(float a, SafeFloat b) { return SafeFloat(a) / b; }

// A masked bool: true when value - offset is at least 1.
struct SafeBool {
    float offset = 0.0f;  // the mask
    float value = 0.0f;   // offset + 1 for true, offset for false

    SafeBool() = default;
    SafeBool(bool real);
    // Only a bool converts: an int or a pointer turning into a flag would be a bug.
    template <class T>
    SafeBool(T) = delete;

    bool GetValue() const { return value - offset >= 1.0f; }
    operator bool() const { return GetValue(); }
    // Zeroes both fields (false).
    void Dispose();
};

// A masked text: `str` holds the UTF-16 code units of the real text, each shifted by `offset`
// (modulo 2^16). Unlike the numbers, every SafeString draws its own offset.
class SafeString {
public:
    std::u16string str;  // the masked code units
    int32_t offset = 0;  // the mask

    SafeString() = default;
    // From UTF-8 text; broken UTF-8 sequences become U+FFFD.
    SafeString(std::string_view text);
    SafeString(const std::string& text) : SafeString(std::string_view(text)) {}
    SafeString(const char* text) : SafeString(text ? std::string_view(text) : std::string_view()) {}
    // From UTF-16 code units, kept exactly (lone surrogates included).
    SafeString(std::u16string_view text);
    SafeString(const std::u16string& text) : SafeString(std::u16string_view(text)) {}
    SafeString(const char16_t* text) : SafeString(text ? std::u16string_view(text) : std::u16string_view()) {}

    // Each code unit plus / minus `offset`, truncated to 16 bits; one undoes the other exactly.
    static std::u16string SecureText(std::u16string_view text, int32_t offset);
    static std::u16string UnSecureText(std::u16string_view text, int32_t offset);

    // The real code units.
    std::u16string GetValue() const { return UnSecureText(str, offset); }
    // The real text as UTF-8 (a lone surrogate shows as U+FFFD).
    std::string ToString() const;
    operator std::string() const { return ToString(); }
    // Empties `str`.
    void Dispose() { str.clear(); }
};

}  // namespace Security
