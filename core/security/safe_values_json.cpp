/*
 * Saves masked values as JSON objects that hold the mask beside the masked data, and reads both
 * fields back as stored. The float, bool and text writers go through helpers that replace what
 * JSON cannot hold: non-finite pairs become zeros, and ill-formed text units are masked again
 * under another offset. Readers check for an object, fill a local value member by member and
 * assign it last, which is how a throw leaves the target untouched.
 */
#include "core/security/safe_values_json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/security/offset_source.h"
#include "core/security/safe_int.h"
#include "core/security/safe_values.h"
#include "core/security/utf16.h"
#include "platform/engine/log.h"

using nlohmann::ordered_json;

namespace Security {
namespace {

// nlohmann's own code for "value of the wrong type".
constexpr int kTypeErrorId = 302;

template <class J>
[[noreturn]] void ThrowTypeError(const std::string& message, const J& context) {
    throw J::type_error::create(kTypeErrorId, message, &context);
}

template <class J>
std::string Describe(const J& member) {
    return member.is_number() ? member.dump() : std::string(member.type_name());
}

template <class J>
void RequireObject(const J& j, const char* typeName) {
    if (!j.is_object()) ThrowTypeError(std::string(typeName) + " must be an object, but is " + j.type_name(), j);
}

template <class J>
int32_t ReadInt32(const J& j, const char* key, const char* typeName) {
    const auto it = j.find(key);
    if (it == j.end()) return 0;
    // Unsigned numbers go first because nlohmann also counts them as integers, and one above the
    // int64 range would change when read as int64. Both branches fall through to the throw when
    // out of range: 2147483648 is one past the limit.
    if (it->is_number_unsigned()) {
        const auto u = it->template get<uint64_t>();
        if (u <= uint64_t{std::numeric_limits<int32_t>::max()}) return static_cast<int32_t>(u);
    } else if (it->is_number_integer()) {
        const auto s = it->template get<int64_t>();
        if (s >= std::numeric_limits<int32_t>::min() && s <= std::numeric_limits<int32_t>::max()) {
            return static_cast<int32_t>(s);
        }
    }
    ThrowTypeError(std::string(typeName) + " member \"" + key + "\" must be a 32-bit integer, but is " + Describe(*it),
                   *it);
}

float ReadFloat(const ordered_json& j, const char* key, const char* typeName) {
    const auto it = j.find(key);
    if (it == j.end()) return 0.0f;
    if (it->is_number()) {
        const auto d = it->get<double>();
        // The range is checked as a double, before the narrowing: 1e39 is a legal JSON number but
        // exceeds the largest float, about 3.4e38, and goes on to the throw.
        if (std::abs(d) <= double{std::numeric_limits<float>::max()}) return static_cast<float>(d);
    }
    ThrowTypeError(std::string(typeName) + " member \"" + key + "\" must be a float, but is " + Describe(*it), *it);
}

void WriteFloatPair(ordered_json& j, float offset, float value, const char* typeName) {
    if (!std::isfinite(offset) || !std::isfinite(value)) {
        // JSON has no NaN or infinity; nlohmann would write null, which no reader accepts.
        engine::Debug::LogWarning(std::string(typeName) + ": non-finite value saved as 0");
        // Both halves are cleared together: a finite offset kept beside a zero value would read
        // back as minus that offset.
        offset = 0.0f;
        value = 0.0f;
    }
    j = ordered_json::object();
    j["offset"] = offset;
    j["value"] = value;
}

// Masked units that a JSON string can hold, and the offset that goes with them.
struct WritableMask {
    std::u16string str;
    int32_t offset;
};

// Keeps the stored pair when its units are already well-formed; otherwise unmasks the text and
// tries new offsets until one gives units a JSON string can carry.
WritableMask FindWritableMask(const SafeString& v) {
    if (IsWellFormedUtf16(v.str)) return {v.str, v.offset};
    // Try the other offsets of the usual range, starting next to the stored one. Offset 0 is among
    // them, so a well-formed real text always finds one.
    const std::u16string real = v.GetValue();
    constexpr int32_t kRange = kMaxOffset - kMinOffset;
    // Puts the stored offset on a zero-based scale even when it lies outside the range, since %
    // keeps the sign: with a range of 10, a difference of -3 gives -3, then 7, then 7.
    const int32_t start = ((v.offset - kMinOffset) % kRange + kRange) % kRange;
    // Steps run from 1 to kRange, so the walk wraps round and tries each offset from kMinOffset up
    // to but not including kMaxOffset once.
    for (int32_t step = 1; step <= kRange; ++step) {
        const int32_t offset = kMinOffset + (start + step) % kRange;
        std::u16string masked = SafeString::SecureText(real, offset);
        if (IsWellFormedUtf16(masked)) return {std::move(masked), offset};
    }
    engine::Debug::LogWarning("SafeString: text holds broken UTF-16, saved with U+FFFD in its place");
    return {ReplaceLoneSurrogates(real), 0};
}

template <class J>
void ReadSafeInt(const J& j, SafeInt& v) {
    RequireObject(j, "SafeInt");
    SafeInt read;
    read.offset = ReadInt32(j, "offset", "SafeInt");
    read.value = ReadInt32(j, "value", "SafeInt");
    v = read;
}

}  // namespace

void to_json(ordered_json& j, const SafeInt& v) {
    j = ordered_json::object();
    j["offset"] = v.offset;
    j["value"] = v.value;
}

void from_json(const ordered_json& j, SafeInt& v) { ReadSafeInt(j, v); }

void from_json(const nlohmann::json& j, SafeInt& v) { ReadSafeInt(j, v); }

void to_json(ordered_json& j, const SafeFloat& v) { WriteFloatPair(j, v.offset, v.value, "SafeFloat"); }

void from_json(const ordered_json& j, SafeFloat& v) {
    RequireObject(j, "SafeFloat");
    SafeFloat read;
    read.offset = ReadFloat(j, "offset", "SafeFloat");
    read.value = ReadFloat(j, "value", "SafeFloat");
    v = read;
}

void to_json(ordered_json& j, const SafeBool& v) { WriteFloatPair(j, v.offset, v.value, "SafeBool"); }

void from_json(const ordered_json& j, SafeBool& v) {
    RequireObject(j, "SafeBool");
    SafeBool read;
    read.offset = ReadFloat(j, "offset", "SafeBool");
    read.value = ReadFloat(j, "value", "SafeBool");
    v = read;
}

void to_json(ordered_json& j, const SafeString& v) {
    const WritableMask mask = FindWritableMask(v);
    j = ordered_json::object();
    // FindWritableMask returns well-formed units on each of its paths, so this conversion puts in
    // no U+FFFD of its own.
    j["str"] = Utf16ToUtf8(mask.str);
    j["offset"] = mask.offset;
}

void from_json(const ordered_json& j, SafeString& v) {
    RequireObject(j, "SafeString");
    SafeString read;
    if (const auto it = j.find("str"); it != j.end()) {
        if (!it->is_string()) {
            ThrowTypeError("SafeString member \"str\" must be a string, but is " + Describe(*it), *it);
        }
        // The string holds masked units, so this only changes their encoding; unmasking waits for
        // GetValue, with the offset read below.
        read.str = Utf8ToUtf16(it->get_ref<const std::string&>());
    }
    read.offset = ReadInt32(j, "offset", "SafeString");
    v = std::move(read);
}

}  // namespace Security
