/*
 * Masks numbers, flags and text by adding an offset, and unmasks them by subtracting it. Float and
 * bool offsets are drawn once and then reused, while a string built from text draws its own.
 * Arithmetic unmasks both operands, works on the real values and masks the result again. Each
 * value carries its offset, so values masked with different offsets still combine.
 */
#include "core/security/safe_values.h"

#include "core/security/offset_source.h"
#include "core/security/utf16.h"

namespace Security {
namespace {

constexpr int32_t kSafeFloatSeed = 737'155'251;
constexpr int32_t kSafeBoolSeed = 1'288'903'631;

// Fixed seeds give one mask per type and process: draw each once.
float FloatOffset() {
    static const float offset = static_cast<float>(DrawFixedOffset(kSafeFloatSeed));
    return offset;
}

float BoolOffset() {
    static const float offset = static_cast<float>(DrawFixedOffset(kSafeBoolSeed));
    return offset;
}

std::u16string ShiftUnits(std::u16string_view text, uint32_t shift) {
    std::u16string out(text);
    // The 0xFFFF mask drops the carry, so 0xFFFF shifted by 2 becomes 0x0001.
    for (char16_t& unit : out) unit = static_cast<char16_t>((uint32_t{unit} + shift) & 0xFFFFu);
    return out;
}

}  // namespace

// `offset` is declared before `value`, so it is already set when the sum reads it; swapping the
// fields would break this.
SafeFloat::SafeFloat(float real) : offset(FloatOffset()), value(real + offset) {}

SafeFloat::SafeFloat(int32_t real) : SafeFloat(static_cast<float>(real)) {}

void SafeFloat::Dispose() {
    offset = 0.0f;
    value = 0.0f;
}

SafeFloat& SafeFloat::operator+=(SafeFloat rhs) { return *this = *this + rhs; }
SafeFloat& SafeFloat::operator-=(SafeFloat rhs) { return *this = *this - rhs; }
SafeFloat& SafeFloat::operator*=(SafeFloat rhs) { return *this = *this * rhs; }
SafeFloat& SafeFloat::operator/=(SafeFloat rhs) { return *this = *this / rhs; }

SafeFloat operator+(SafeFloat a, SafeFloat b) { return SafeFloat(a.GetValue() + b.GetValue()); }
SafeFloat operator-(SafeFloat a, SafeFloat b) { return SafeFloat(a.GetValue() - b.GetValue()); }
SafeFloat operator*(SafeFloat a, SafeFloat b) { return SafeFloat(a.GetValue() * b.GetValue()); }
SafeFloat operator/(SafeFloat a, SafeFloat b) { return SafeFloat(a.GetValue() / b.GetValue()); }

SafeBool::SafeBool(bool real) : offset(BoolOffset()), value(real ? offset + 1.0f : offset) {}

void SafeBool::Dispose() {
    offset = 0.0f;
    value = 0.0f;
}

// `str` is declared ahead of `offset`, so it is filled in the body, once the offset is drawn.
SafeString::SafeString(std::string_view text) : offset(DrawVaryingOffset()) {
    str = SecureText(Utf8ToUtf16(text), offset);
}

SafeString::SafeString(std::u16string_view text) : offset(DrawVaryingOffset()) { str = SecureText(text, offset); }

std::u16string SafeString::SecureText(std::u16string_view text, int32_t offset) {
    return ShiftUnits(text, static_cast<uint32_t>(offset));
}

std::u16string SafeString::UnSecureText(std::u16string_view text, int32_t offset) {
    // Subtracting from 0u gives the opposite shift modulo 2^32: 0x0041 masked with 1000 is 0x0429,
    // and adding 0xFFFFFC18 and keeping 16 bits gives 0x0041 again.
    return ShiftUnits(text, 0u - static_cast<uint32_t>(offset));
}

std::string SafeString::ToString() const { return Utf16ToUtf8(GetValue()); }

}  // namespace Security
