#pragma once
// Writes a captured frame (RGBA8, top row first) as a PNG file, through a temporary file renamed
// over the old one. False with one log line on a bad size or a failed write.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace render {

[[nodiscard]] bool WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace render
