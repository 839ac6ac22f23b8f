/*
 * Keeps typed settings in a map and mirrors them to a JSON file. The constructor runs Load, which
 * turns each entry into an int, float or string through ReadEntry. Later changes go through Put or
 * the two deletes, which raise dirty_ only when the store really changes. Save encodes the whole
 * map, writes it in one go, and only then clears dirty_ and sets onDisk_; the two flags together
 * decide whether a later Save has work to do.
 */
#include "platform/engine/prefs.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/engine/bounded_json.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"

namespace engine {
namespace {

using Json = nlohmann::json;

constexpr size_t kMaxFileBytes = 4u << 20;
constexpr int kMaxDepth = 64;
constexpr const char* kIntTag = "int";
constexpr const char* kFloatTag = "float";
constexpr const char* kStringTag = "string";
// Doubles below this round to a finite float; from it on they would round to infinity.
constexpr double kFloatOverflow = 0x1.fffffep+127 + 0x1p+103;

// Decodes each sequence and checks the result, since the right bit pattern alone is not enough. C3
// A9 gives 3 << 6 | 0x29 = 0xE9, which is at least 0x80 and passes; C0 80 gives 0, an overlong
// form, and fails. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra;
        uint32_t codePoint;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;  // cut short
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kMinForLength[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// The shortest decimal that reads back as exactly this float, as a double for the JSON writer,
// so the file says 0.1 rather than 0.10000000149011612.
double ShortestDouble(float value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double out = value;
    if (written.ec == std::errc()) std::from_chars(buffer, written.ptr, out);
    return out;
}

// A short, printable picture of a bad entry for the log.
std::string Excerpt(const Json& value) {
    // Escaping to ASCII means the cut at 60 bytes cannot split a UTF-8 character, and the replace
    // handler keeps dump from throwing on bad bytes.
    std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    constexpr size_t kMax = 60;
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

using PrefValue = std::variant<int, float, std::string>;

// The typed value of one entry, or nullopt with `reason` set.
std::optional<PrefValue> ReadEntry(const Json& entry, const char*& reason) {
    // Set ahead of the tests it describes, so a failure reports the right one; an unknown tag
    // falls through to the end with this first text.
    reason = "expected an object with one member \"int\", \"float\" or \"string\"";
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    const auto member = entry.begin();
    const std::string& tag = member.key();
    const Json& value = member.value();
    if (tag == kIntTag) {
        reason = "not a whole number in int's range";
        // Unsigned comes first because is_number_integer is also true for unsigned values:
        // 18446744073709551615 read as int64_t would become -1 and pass the range test. 1.0 is
        // stored as a floating-point number and is refused.
        if (value.is_number_unsigned()) {
            const auto u = value.get<uint64_t>();
            if (u <= uint64_t(INT_MAX)) return PrefValue(static_cast<int>(u));
        } else if (value.is_number_integer()) {
            const auto i = value.get<int64_t>();
            if (i >= INT_MIN && i <= INT_MAX) return PrefValue(static_cast<int>(i));
        }
        return std::nullopt;
    }
    if (tag == kFloatTag) {
        reason = "not a number in float's range";
        if (!value.is_number()) return std::nullopt;
        const double d = value.get<double>();
        // The negated test also turns away NaN. The range has to be checked before the cast, which
        // is undefined for a double too large for float: 1e39 stops here, while a whole number
        // such as 1 is accepted and becomes 1.0f.
        if (!(std::fabs(d) < kFloatOverflow)) return std::nullopt;
        return PrefValue(static_cast<float>(d));
    }
    if (tag == kStringTag) {
        reason = "not a string";
        if (!value.is_string()) return std::nullopt;
        return PrefValue(value.get<std::string>());
    }
    return std::nullopt;
}

// Tells Put whether a Set changes anything. A change of type alone counts: int 1 and float 1
// differ.
bool SameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    // Bitwise for floats, so that 0 and -0 count as different values.
    if (const float* fa = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

}  // namespace

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void Prefs::Load() {
    if (file_.empty()) return;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // the read instead of passing for a first run.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) return;  // first run

    const std::string name = file_.string();
    // Shared way out for a file refused as a whole. It leaves onDisk_ false, so the next Save
    // writes even if nothing was set.
    auto startEmpty = [&](const std::string& reason) {
        entries_.clear();
        const std::filesystem::path aside = SetAside(file_);
        Debug::LogWarning("prefs: " + name + " " + reason + "; " +
                          (aside.empty() ? std::string("could not set it aside") : "kept it as " + aside.string()) +
                          ", starting with default settings");
    };

    const std::optional<std::string> text = ReadFile(file_, kMaxFileBytes);
    if (!text) return startEmpty("cannot be read");
    Json root;
    std::string why;
    if (!ReadBoundedJson(*text, root, why, {kMaxFileBytes, kMaxDepth}))
        return startEmpty(why == "the text is not JSON" ? "is not JSON" : "is refused: " + why);
    if (!root.is_object()) return startEmpty("is not a JSON object");

    bool droppedAny = false;
    for (const auto& [key, entry] : root.items()) {
        const char* reason = "";
        std::optional<PrefValue> value = ReadEntry(entry, reason);
        if (!value) {
            Debug::LogWarning("prefs: " + name + ": dropped entry " + Excerpt(Json(key)) + " (" + reason +
                              "): " + Excerpt(entry));
            droppedAny = true;
            continue;
        }
        entries_.emplace(key, std::move(*value));
    }
    if (!droppedAny) {
        onDisk_ = true;
        return;
    }

    // Keep the file as it was, then write the good entries back so the next start reads a clean
    // file even if this run ends before anyone saves.
    dirty_ = true;
    // This has to come before Save, which replaces the file and would lose the dropped entries. If
    // it fails, Load writes nothing and leaves the store dirty.
    const std::filesystem::path aside = SetAside(file_);
    if (aside.empty()) return;
    Debug::Log("prefs: kept the damaged " + name + " as " + aside.string());
    (void)Save();
}

// Shared by the Set methods. The key is checked before the map is touched, and a value equal to
// the stored one leaves dirty_ alone, so setting the same volume every frame gives Save nothing
// new to write.
void Prefs::Put(std::string_view key, Value value) {
    if (!IsValidUtf8(key)) {
        Debug::LogWarning("prefs: refused a key that is not valid UTF-8");
        return;
    }
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::move(value));
        dirty_ = true;
    } else if (!SameValue(it->second, value)) {
        it->second = std::move(value);
        dirty_ = true;
    }
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    // get_if answers null for another type, where std::get would throw.
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) { Put(key, value); }

void Prefs::SetFloat(std::string_view key, float value) {
    // The JSON writer would put null for NaN or infinity, and the next Load would drop that entry
    // as not a number.
    if (!std::isfinite(value)) {
        Debug::LogWarning("prefs: refused a float that is not finite for \"" + std::string(key) + "\"");
        return;
    }
    Put(key, value);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    // One bad string would make dump throw in Save and keep the whole store from being written.
    if (!IsValidUtf8(value)) {
        Debug::LogWarning("prefs: refused a string that is not valid UTF-8 for a key");
        return;
    }
    Put(key, std::string(value));
}

bool Prefs::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void Prefs::DeleteKey(std::string_view key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
}

void Prefs::DeleteAll() {
    if (entries_.empty()) return;
    entries_.clear();
    dirty_ = true;
}

bool Prefs::Save() {
    if (file_.empty()) {
        Debug::LogWarning("prefs: not saved, the store has no file (no data folder)");
        return false;
    }
    // Both flags are needed: a store that has no file yet may not be dirty, but onDisk_ is false,
    // so a first Save still creates the file, even for an empty store.
    if (!dirty_ && onDisk_) return true;
    std::string text;
    try {
        // Starts as an object, not the default null, so an empty store is written as {} and Load
        // accepts it.
        Json root = Json::object();
        for (const auto& [key, value] : entries_) {
            Json entry = Json::object();
            if (const int* i = std::get_if<int>(&value)) {
                entry[kIntTag] = *i;
            } else if (const float* f = std::get_if<float>(&value)) {
                entry[kFloatTag] = ShortestDouble(*f);
            } else {
                entry[kStringTag] = std::get<std::string>(value);
            }
            root[key] = std::move(entry);
        }
        // Encoding finishes before the file is touched, so an exception here leaves the old file
        // as it was.
        text = root.dump(2) + "\n";
    } catch (const Json::exception& e) {
        // Keys and strings are checked on the way in, so this means a bug, not bad data.
        Debug::LogWarning("prefs: not saved, " + file_.string() + " could not be encoded: " + e.what());
        return false;
    }
    if (!WriteFileAtomic(file_, text, /*ownerOnly=*/true)) return false;
    dirty_ = false;
    onDisk_ = true;
    return true;
}

}  // namespace engine
