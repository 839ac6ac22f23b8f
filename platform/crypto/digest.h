#pragma once
// A digest of stored bytes, to tell whether a file is still the one that was written.

#include <array>
#include <cstdint>
#include <string_view>

namespace Security {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::string_view data);

}  // namespace Security
