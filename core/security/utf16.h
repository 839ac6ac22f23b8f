#pragma once
// UTF-8 <-> UTF-16 for the masked strings, which work on UTF-16 code units while the rest of the
// game and the save file speak UTF-8. Ill-formed input never fails: each broken sequence becomes
// U+FFFD, so a damaged text stays readable.

#include <string>
#include <string_view>

namespace Security {

// Well-formed: every high surrogate is followed by a low one and every low one follows a high one.
bool IsWellFormedUtf16(std::u16string_view units);

// Lone surrogates become U+FFFD; everything else is kept.
std::u16string ReplaceLoneSurrogates(std::u16string_view units);

// Lone surrogates become U+FFFD (UTF-8 cannot carry them).
std::string Utf16ToUtf8(std::u16string_view units);

// Overlong forms, encoded surrogates, values above U+10FFFF, stray continuation bytes and cut
// sequences each become one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace Security
