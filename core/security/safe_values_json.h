#pragma once
// JSON forms of the masked values, found by the save code through argument-dependent lookup:
//   SafeInt    {"offset": int, "value": int}
//   SafeFloat  {"offset": number, "value": number}   (SafeBool alike)
//   SafeString {"str": string, "offset": int}
// Reading starts from zero fields and fills the members present, so a missing member reads as 0
// (or ""). A member of the wrong type, or an integer outside 32 bits, throws
// nlohmann::json::type_error, as nlohmann's own readers do: the save loader catches it around the
// whole parse and reports the message. The target is left unchanged when reading throws.

#include <nlohmann/json_fwd.hpp>

namespace Security {

struct SafeInt;
struct SafeFloat;
struct SafeBool;
class SafeString;

void to_json(nlohmann::ordered_json& j, const SafeInt& v);
void from_json(const nlohmann::ordered_json& j, SafeInt& v);
void from_json(const nlohmann::json& j, SafeInt& v);

// A non-finite real value cannot be written as a JSON number; it is saved as 0 with a warning.
void to_json(nlohmann::ordered_json& j, const SafeFloat& v);
void from_json(const nlohmann::ordered_json& j, SafeFloat& v);

void to_json(nlohmann::ordered_json& j, const SafeBool& v);
void from_json(const nlohmann::ordered_json& j, SafeBool& v);

// A JSON string holds only well-formed Unicode, while masked code units may include lone
// surrogates. Such a value is written with another offset in the usual range under which the
// masked units are well-formed; the pair read back gives the same real text. Only a real text that
// itself holds lone surrogates, with no such offset, loses them (to U+FFFD, with a warning).
void to_json(nlohmann::ordered_json& j, const SafeString& v);
void from_json(const nlohmann::ordered_json& j, SafeString& v);

}  // namespace Security
