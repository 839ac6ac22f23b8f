#pragma once
// Reading the game's data tables from JSON: small checked readers that name the member at fault
// ("cars[3].Keys.Amount: expected an integer"). A reader that finds something wrong throws
// TableError; each table loader catches it at the top and refuses the whole table with that line.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/animation_curve.h"
#include "platform/engine/color.h"

namespace table_reading {

using json = nlohmann::json;

struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& where, const std::string& why) {
    throw TableError(where + ": " + why);
}

inline const json& Need(const json& j, const char* key, const std::string& where) {
    if (!j.is_object()) Fail(where, "expected an object");
    const auto it = j.find(key);
    if (it == j.end()) Fail(where, std::string("missing \"") + key + "\"");
    return *it;
}

inline std::string Text(const json& j, const std::string& where) {
    if (!j.is_string()) Fail(where, "expected a string");
    return j.get<std::string>();
}

// A whole number from `min` to a billion.
inline int Int(const json& j, const std::string& where, int min = 0) {
    if (!j.is_number_integer()) Fail(where, "expected an integer");
    const auto v = j.get<int64_t>();
    if (v < min || v > 1'000'000'000) Fail(where, std::to_string(v) + " is out of range");
    return int(v);
}

// A number from `min` to `max`.
inline float Float(const json& j, const std::string& where, double min = -1e9, double max = 1e9) {
    if (!j.is_number()) Fail(where, "expected a number");
    const double v = j.get<double>();
    if (!(v >= min && v <= max)) Fail(where, j.dump() + " is out of range");
    return float(v);
}

// "#RRGGBB" or "#RRGGBBAA".
inline engine::Color HexColor(const json& j, const std::string& where) {
    const std::string text = Text(j, where);
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') Fail(where, "expected #RRGGBB or #RRGGBBAA");
    auto channel = [&](size_t at) {
        const std::string pair = text.substr(at, 2);
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) Fail(where, "not a hex colour");
        return float(std::stoi(pair, nullptr, 16)) / 255.0f;
    };
    return {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
}

// An animation curve: a list of keys, each [time, value] or [time, value, inTangent, outTangent],
// in rising time order; at least one key.
inline engine::AnimationCurve Curve(const json& j, const std::string& where) {
    if (!j.is_array() || j.empty()) Fail(where, "expected a list of keys");
    std::vector<engine::Keyframe> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        const json& k = j[i];
        const std::string w = where + "[" + std::to_string(i) + "]";
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            Fail(w, "expected [time, value] or [time, value, in, out]");
        engine::Keyframe key{Float(k[0], w), Float(k[1], w)};
        if (k.size() == 4) {
            key.inTangent = Float(k[2], w);
            key.outTangent = Float(k[3], w);
        }
        if (!keys.empty() && key.time <= keys.back().time) Fail(w, "keys must rise in time");
        keys.push_back(key);
    }
    return engine::AnimationCurve(std::move(keys));
}

// An enum value by its name in `names` (index = value).
template <class E, size_t N>
E NamedEnum(const json& j, const std::string& where, const std::array<const char*, N>& names) {
    const std::string name = Text(j, where);
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i]) return static_cast<E>(i);
    }
    Fail(where, "unknown value \"" + name + "\"");
}

// Calls `fn(element, where)` for each element of the optional array `key`.
template <class Fn>
void EachOptional(const json& j, const char* key, const std::string& where, Fn&& fn) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_array()) Fail(where + "." + key, "expected an array");
    for (size_t i = 0; i < it->size(); ++i) fn((*it)[i], where + "." + key + "[" + std::to_string(i) + "]");
}

}  // namespace table_reading
