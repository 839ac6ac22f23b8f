#pragma once
// File helpers shared by the desktop stand-ins. Everything they keep lives under the data folder
// in folders only the player can read (0700) and files written atomically with mode 0600. Names
// that become file names (a profile id, a saved game's name) must pass IsSafeName first, so a
// name can never climb out of its folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

using Bytes = std::vector<uint8_t>;

// 1 to 64 characters of A-Z, a-z, 0-9, '_' and '-'. Nothing else, so no '/', '.', or "..".
bool IsSafeName(std::string_view name);

// Creates `folder` and its missing parents with mode 0700. False with a log line on failure.
[[nodiscard]] bool EnsurePrivateFolder(const std::filesystem::path& folder);

// Appends `line` and a newline in one write to a file opened for appending (mode 0600 when
// created), so concurrent writers never interleave inside a line. False with a log line.
[[nodiscard]] bool AppendLine(const std::filesystem::path& file, std::string_view line);

std::string Base64Encode(const Bytes& bytes);
// Nullopt when `text` is not valid base64.
std::optional<Bytes> Base64Decode(std::string_view text);

// An exclusive advisory lock on `file` (created when missing), held for the object's life, so
// two game processes sharing a data folder take turns. `locked()` is false when it failed.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace services
