/*
 * Converts text between UTF-8 and UTF-16 and checks or repairs surrogate pairs. Both directions
 * pass through single code points: ForEachCodePoint joins surrogate pairs for the UTF-8 writer and
 * the repair, and DecodeOne reads UTF-8 for AppendUtf16 to split again. Broken input turns into
 * U+FFFD at the decoding step, so the encoders meet only valid code points.
 */
#include "core/security/utf16.h"

#include <cstdint>

namespace Security {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Calls `emit(codePoint)` for every code point; a lone surrogate comes out as U+FFFD.
template <class Emit>
void ForEachCodePoint(std::u16string_view units, Emit emit) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (IsHigh(unit) && i + 1 < units.size() && IsLow(units[i + 1])) {
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            emit(0x10000u + ((char32_t{unit} - 0xD800u) << 10) + (char32_t{units[i + 1]} - 0xDC00u));
            ++i;
        } else if (IsHigh(unit) || IsLow(unit)) {
            emit(char32_t{kReplacement});
        } else {
            emit(char32_t{unit});
        }
    }
}

void AppendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // The reverse split: 0x1F600 leaves 0xF600, whose upper bits 0x3D make D83D and whose lower
    // ten bits 0x200 make DE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// Decodes one UTF-8 sequence starting at `i`; answers the code point (U+FFFD when ill-formed) and
// moves `i` past what was consumed.
char32_t DecodeOne(std::string_view utf8, size_t& i) {
    const auto lead = static_cast<uint8_t>(utf8[i++]);
    if (lead < 0x80) return lead;
    // Sequence length, payload bits of the lead byte, and the smallest code point that needs it.
    int length = 4;
    // The four-byte case is the default; the last branch below turns away leads outside F0 to F4.
    char32_t codePoint = lead & 0x07u;
    char32_t minimum = 0x10000;
    // C0 and C1 are left out because they could only spell code points below 0x80, which need one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead < 0xF0 || lead > 0xF4) {
        return kReplacement;  // continuation byte without a lead, or a lead no valid text uses
    }
    for (int k = 1; k < length; ++k) {
        if (i >= utf8.size()) return kReplacement;
        const auto next = static_cast<uint8_t>(utf8[i]);
        if ((next & 0xC0) != 0x80) return kReplacement;  // cut short: the next byte starts anew
        codePoint = (codePoint << 6) | (next & 0x3Fu);
        ++i;
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // These checks need the finished value: E0 80 80 decodes to 0, below the three-byte minimum
    // 0x800, and F4 90 80 80 decodes to 0x110000. The whole sequence is consumed by then, so it
    // yields a single U+FFFD.
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) return kReplacement;
    return codePoint;
}

}  // namespace

bool IsWellFormedUtf16(std::u16string_view units) {
    for (size_t i = 0; i < units.size(); ++i) {
        if (IsHigh(units[i])) {
            if (i + 1 >= units.size() || !IsLow(units[i + 1])) return false;
            ++i;
        } else if (IsLow(units[i])) {
            return false;
        }
    }
    return true;
}

std::u16string ReplaceLoneSurrogates(std::u16string_view units) {
    std::u16string out;
    out.reserve(units.size());
    ForEachCodePoint(units, [&out](char32_t codePoint) { AppendUtf16(out, codePoint); });
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    ForEachCodePoint(units, [&out](char32_t c) {
        // Each range adds a byte, with six payload bits in every continuation byte: U+20AC becomes
        // E2 82 AC.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    });
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for the whole result: no sequence yields more units than it has bytes, the four-byte
    // form giving two.
    out.reserve(utf8.size());
    // DecodeOne consumes at least one byte, so the loop ends without an increment of its own.
    for (size_t i = 0; i < utf8.size();) AppendUtf16(out, DecodeOne(utf8, i));
    return out;
}

}  // namespace Security
