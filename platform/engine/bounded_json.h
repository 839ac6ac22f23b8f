#pragma once
// One rule for reading JSON that comes from the player's folder (the save and its backup, the
// preferences, the stand-in services' files), where a file may be damaged, edited or made to
// hurt: a size cap checked before parsing, a nesting depth checked as each object or array opens
// (before anything deeper is built, so no value is ever too deep to copy, dump or free), and
// objects whose member look-up is logarithmic (a file of half a million members reads in well
// under a second). A refusal is an ordinary read error with a reason; nothing here throws.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

struct JsonLimits {
    size_t maxBytes = 8u << 20;
    int maxDepth = 64;  // objects and arrays inside each other, the outermost counting 1
};

// Parses the whole text into `out`. False, with `error` saying why, for text that is not JSON,
// is larger than `limits.maxBytes` or nests deeper than `limits.maxDepth`; `out` is then null.
[[nodiscard]] bool ReadBoundedJson(std::string_view text, nlohmann::json& out, std::string& error,
                                   const JsonLimits& limits = {});

}  // namespace engine
