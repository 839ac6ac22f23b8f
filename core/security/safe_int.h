#pragma once
// SafeInt: a masked 32-bit integer for every balance and counter the player could be tempted to
// edit (coins, hard currency, keys, grades, levels, distances). The real value never sits in
// memory or in the save as itself: `value` holds it shifted by `offset`, and `offset` is kept
// beside it. All arithmetic wraps at 32 bits, like the two's-complement integers it stands for.

#include <cstdint>
#include <string>

namespace Security {

struct SafeInt {
    int32_t offset = 0;  // the mask
    int32_t value = 0;   // real value + offset, wrapping at 32 bits

    // Both fields zero: real value 0, as for a counter a save file does not mention.
    SafeInt() = default;
    SafeInt(int32_t real);
    // Rounds to the nearest integer, halves to the even one. NaN, infinities and values outside
    // the 32-bit range become 0 with a warning.
    SafeInt(float real);

    // Real value = value - offset, wrapping.
    int32_t GetValue() const;
    operator int32_t() const { return GetValue(); }
    // Decimal text of the real value.
    std::string ToString() const;
    // Zeroes both fields (real value 0).
    void Dispose();

    SafeInt& operator+=(SafeInt rhs);
    SafeInt& operator-=(SafeInt rhs);
    SafeInt& operator*=(SafeInt rhs);
    SafeInt& operator/=(SafeInt rhs);
};

// Results are freshly masked and wrap at 32 bits. Division truncates towards zero; a zero divisor
// gives 0 with a warning, and INT32_MIN / -1 gives INT32_MIN (the wrapped quotient).
SafeInt operator+(SafeInt a, SafeInt b);
SafeInt operator-(SafeInt a, SafeInt b);
SafeInt operator*(SafeInt a, SafeInt b);
SafeInt operator/(SafeInt a, SafeInt b);

// Mixed forms, so `coins + 5` is not torn between SafeInt and int arithmetic.
inline SafeInt operator+(SafeInt a, int32_t b) { return a + SafeInt(b); }
inline SafeInt operator-(SafeInt a, int32_t b) { return a - SafeInt(b); }
inline SafeInt operator*(SafeInt a, int32_t b) { return a * SafeInt(b); }
inline SafeInt operator/(SafeInt a, int32_t b) { return a / SafeInt(b); }
inline SafeInt operator+(int32_t a, SafeInt b) { return SafeInt(a) + b; }
inline SafeInt operator-(int32_t a, SafeInt b) { return SafeInt(a) - b; }
inline SafeInt operator*(int32_t a, SafeInt b) { return SafeInt(a) * b; }
inline SafeInt operator/(int32_t a, SafeInt b) { return SafeInt(a) / b; }

}  // namespace Security
