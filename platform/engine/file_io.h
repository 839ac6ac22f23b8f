#pragma once
// Whole-file reads and crash-safe writes. Every file the game writes goes through
// WriteFileAtomic: a temporary beside the target, flushed, then renamed over it, so a crash
// leaves the old file or the new one, never a mix.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The whole file, or nullopt when it cannot be read. Files above `maxBytes` are refused.
std::optional<std::string> ReadFile(const std::filesystem::path& path, size_t maxBytes = 64u << 20);

// Replaces `path` with `contents`. `ownerOnly` gives the file mode 0600. False (with a log line)
// when anything failed; the old file is then untouched.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::string_view contents,
                                   bool ownerOnly = false);

// Moves a file that could not be read out of the way, to "<name>.bad-<n>" beside it, and answers
// the new path (empty on failure). Used so an unreadable file is kept, never overwritten.
std::filesystem::path SetAside(const std::filesystem::path& path);

}  // namespace engine
