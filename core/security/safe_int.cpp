#include "core/security/safe_int.h"

#include <cmath>

#include "core/security/offset_source.h"
#include "platform/engine/log.h"

namespace Security {
namespace {

constexpr int32_t kSafeIntSeed = 1'903'562'317;

// Both seeds of the draw are fixed, so the mask is one constant per process: draw it once.
int32_t Offset() {
    static const int32_t offset = DrawFixedOffset(kSafeIntSeed);
    return offset;
}

// Two's-complement wrap done on unsigned values, where overflow is defined.
int32_t Wrap(uint32_t bits) { return static_cast<int32_t>(bits); }
uint32_t Bits(int32_t v) { return static_cast<uint32_t>(v); }

int32_t RoundHalfToEven(float real) {
    const double x = real;  // exact: every float is a double
    if (!std::isfinite(x) || x < -2147483648.5 || x >= 2147483647.5) {
        engine::Debug::LogWarning("SafeInt: " + std::to_string(real) + " is not a 32-bit integer, using 0");
        return 0;
    }
    const double floor = std::floor(x);
    const double fraction = x - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
    // -2147483648.5 rounds to the even -2147483648; 2147483647.5 was refused above.
    return static_cast<int32_t>(rounded);
}

}  // namespace

SafeInt::SafeInt(int32_t real) : offset(Offset()), value(Wrap(Bits(real) + Bits(offset))) {}

SafeInt::SafeInt(float real) : SafeInt(RoundHalfToEven(real)) {}

int32_t SafeInt::GetValue() const { return Wrap(Bits(value) - Bits(offset)); }

std::string SafeInt::ToString() const { return std::to_string(GetValue()); }

void SafeInt::Dispose() {
    offset = 0;
    value = 0;
}

SafeInt& SafeInt::operator+=(SafeInt rhs) { return *this = *this + rhs; }
SafeInt& SafeInt::operator-=(SafeInt rhs) { return *this = *this - rhs; }
SafeInt& SafeInt::operator*=(SafeInt rhs) { return *this = *this * rhs; }
SafeInt& SafeInt::operator/=(SafeInt rhs) { return *this = *this / rhs; }

SafeInt operator+(SafeInt a, SafeInt b) { return SafeInt(Wrap(Bits(a.GetValue()) + Bits(b.GetValue()))); }
SafeInt operator-(SafeInt a, SafeInt b) { return SafeInt(Wrap(Bits(a.GetValue()) - Bits(b.GetValue()))); }
SafeInt operator*(SafeInt a, SafeInt b) { return SafeInt(Wrap(Bits(a.GetValue()) * Bits(b.GetValue()))); }

SafeInt operator/(SafeInt a, SafeInt b) {
    const int32_t dividend = a.GetValue();
    const int32_t divisor = b.GetValue();
    if (divisor == 0) {
        engine::Debug::LogWarning("SafeInt: division by zero");
        return SafeInt(0);
    }
    // INT32_MIN / -1 overflows in C++; its wrapped quotient is INT32_MIN again.
    if (divisor == -1) return SafeInt(Wrap(0u - Bits(dividend)));
    return SafeInt(dividend / divisor);
}

}  // namespace Security
