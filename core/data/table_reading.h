#pragma once
// Reading the game's data tables from JSON: small checked readers that name the member at fault
// ("cars[3].Keys.Amount: expected an integer"). A reader that finds something wrong throws
// TableError; each table loader catches it at the top and refuses the whole table with that line.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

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
